/*
 * Has the desktop's own tools rebuild their caches in the user's data folder when the entries are
 * newer. For each tool the cache and the folder of entries are compared by time; a stale one is
 * started detached, or its name collected for a single message when it is not installed. A
 * detached thread with its own copy of the process list then waits for the tools, so the caller is
 * not held up.
 */
#include "app/shell/desktop_databases.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app/shell/desktop_entries.h"
#include "platform/service/service_process.h"
#include "platform/shell/shell_execute.h"

namespace shell {

namespace {

void SayToolsMissing(const std::string& names)
{
    // exchange sets the flag and returns its old value in one step, so of several threads only one
    // prints.
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    std::fprintf(stderr,
                 "orvella: %s not installed: file managers will not know .sdi and .aacx files nor open "
                 "them with the program (packages shared-mime-info, desktop-file-utils)\n",
                 names.c_str());
}

// The cache was written after the last change to the folder of entries it compiles.
bool CacheIsCurrent(const std::string& cache, const std::string& entries)
{
    // If either the cache or the folder cannot be examined, the cache counts as stale and the tool
    // is run. Equal times count as current.
    struct stat cacheState {}, entriesState {};
    if (stat(cache.c_str(), &cacheState) != 0 || stat(entries.c_str(), &entriesState) != 0)
        return false;
    const timespec& built = cacheState.st_mtim;
    const timespec& changed = entriesState.st_mtim;
    return built.tv_sec > changed.tv_sec || (built.tv_sec == changed.tv_sec && built.tv_nsec >= changed.tv_nsec);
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
        // Checked before the missing program is noted, so an absent tool is reported only when its
        // cache needs a rebuild.
        if (CacheIsCurrent(data + "/" + tool.cache, data + "/" + tool.entries))
            continue;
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
        // One deadline covers all the tools together: if the first takes 20 of the 30 seconds, the
        // second has 10 left. Once it has passed, the wait is 0 and a tool still running is ended.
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
