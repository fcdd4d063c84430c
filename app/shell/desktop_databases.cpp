#include "app/shell/desktop_databases.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/desktop_entries.h"
#include "platform/service/service_process.h"
#include "platform/shell/shell_execute.h"

namespace shell {

namespace {

void SayToolsMissing(const std::string& names)
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    std::fprintf(stderr,
                 "orvella: %s not installed: file managers will not know .sdi and .aacx files nor open "
                 "them with the program (packages shared-mime-info, desktop-file-utils)\n",
                 names.c_str());
}

}  // namespace

void UpdateDesktopDatabases()
{
    const std::string data = UserDataFolder();
    if (data.empty())
        return;
    std::vector<platform::service::ServiceProcess> started;
    std::string missing;
    for (const DesktopTool& tool : kDesktopTools) {
        const std::string program = platform::shell::FindProgramOnPath(tool.program);
        platform::service::ServiceProcess process;
        if (program.empty()) {
            missing += (missing.empty() ? "" : ", ") + std::string(tool.program);
        } else if (platform::service::SpawnDetached(program, {data + "/" + tool.folder}, &process) == ERROR_SUCCESS) {
            started.push_back(process);
        }
    }
    if (!missing.empty())
        SayToolsMissing(missing);
    if (started.empty())
        return;
    std::thread([started] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDesktopToolLimitMs);
        for (const platform::service::ServiceProcess& process : started) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (!platform::service::WaitForEnd(process, static_cast<int>(std::max<int64_t>(left.count(), 0))))
                platform::service::Terminate(process, 1000);
        }
    }).detach();
}

}  // namespace shell
