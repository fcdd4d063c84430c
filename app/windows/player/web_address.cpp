#include "app/windows/player/web_address.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <string_view>
#include <thread>

#include "platform/mfc/cstring.h"

extern char** environ;

namespace player {

namespace {

constexpr unsigned kOpenerString = 58818;

bool StartsWithNoCase(std::string_view text, std::string_view head)
{
    if (text.size() < head.size())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != head[i])
            return false;
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& address)
{
    size_t rest = 0;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= address.size() || address[rest] == '/')
        return false;
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

int RunWithAddress(const std::string& program, const std::string& address)
{
    std::string runner = program;
    if (runner.empty()) {
        CString opener;
        opener.LoadString(kOpenerString);
        runner = static_cast<const char*>(opener);
    }
    if (runner.empty())
        return kOpenNotFound;
    char* arguments[] = {runner.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, runner.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return kOpenNotFound;
    // The opener runs on by itself; its end is collected so that it leaves no zombie.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return kOpenDone;
}

}  // namespace player
