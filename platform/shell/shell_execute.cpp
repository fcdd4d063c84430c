/*
 * Turns a shell request into an argument list and starts it detached. ShellExecuteA sorts its
 * target into address, bare program name or layer path, in that order; paths go through
 * LookUpHost, which finds the host file and whether it can be executed, and WinHelpA uses the same
 * lookup. Both end in Launch, which hands the list to a test's launcher when one is set and
 * otherwise to LaunchDetached. That launcher is the only state kept here, shared between threads
 * behind one lock.
 */
#include "platform/shell/shell_execute.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <mutex>

#include "platform/drives/paths.h"
#include "platform/kernel/errors.h"
#include "platform/service/service_process.h"

namespace platform::shell {
namespace {

constexpr intptr_t kStarted = 42;  // any answer above 32

// Guards the launcher that TestLauncher holds; take it for each read or write of that object.
std::mutex& LauncherLock()
{
    static std::mutex lock;
    return lock;
}

ProgramLauncher& TestLauncher()
{
    static ProgramLauncher launcher;
    return launcher;
}

DWORD LaunchDetached(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return ERROR_FILE_NOT_FOUND;
    // A name with a slash is used as it stands; PATH is searched only for one without, so "./tool"
    // never turns into another folder's "tool".
    const std::string program = argv[0].find('/') == std::string::npos ? FindProgramOnPath(argv[0]) : argv[0];
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    service::ServiceProcess started;
    return service::SpawnDetached(program, std::vector<std::string>(argv.begin() + 1, argv.end()), &started);
}

DWORD Launch(const std::vector<std::string>& argv)
{
    ProgramLauncher launcher;
    {
        // The launcher is copied under the lock and called after its release, so it may take its
        // time or set another launcher without a deadlock.
        std::lock_guard guard(LauncherLock());
        launcher = TestLauncher();
    }
    return launcher ? launcher(argv) : LaunchDetached(argv);
}

// "scheme:..." with a scheme of two or more characters, so that "C:\x" stays a path.
bool IsAddress(const std::string& text)
{
    const size_t colon = text.find(':');
    // "mailto:a" has its colon at 6 and goes on to the loop; "9p:x" is refused because it starts
    // with a digit.
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// A name without a folder or drive: a program to look up along PATH.
bool IsBareName(const std::string& text)
{
    return text.find_first_of("/\\:") == std::string::npos;
}

// What a layer path names on the host.
struct HostEntry {
    std::string path;  // empty: no such file or folder on the host
    bool program = false;
};

HostEntry LookUpHost(const char* layerPath)
{
    HostEntry entry;
    paths::Resolved resolved;
    // Targets of another kind than File come back as an empty entry, just like a missing file.
    if (paths::Resolve(layerPath, &resolved) != ERROR_SUCCESS || resolved.kind != paths::Resolved::Kind::File)
        return entry;
    const std::string host = resolved.volume->HostPath(resolved.path);
    struct stat info {};
    if (host.empty() || ::stat(host.c_str(), &info) != 0)
        return entry;
    entry.path = host;
    // A folder can have the execute bit too, so only a regular file counts as a program.
    entry.program = S_ISREG(info.st_mode) && ::access(host.c_str(), X_OK) == 0;
    return entry;
}

HINSTANCE Answer(intptr_t code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

}  // namespace

std::string FindProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty element of PATH stands for the current folder: with "/bin::/opt" the second
        // candidate is "./name".
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? std::string(".") : folder) / name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

namespace test {
void SetProgramLauncher(ProgramLauncher launcher)
{
    std::lock_guard guard(LauncherLock());
    TestLauncher() = std::move(launcher);
}
}  // namespace test

}  // namespace platform::shell

using namespace platform::shell;

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, int)
{
    if (verb && *verb && strcasecmp(verb, "open") != 0)
        return Answer(SE_ERR_NOASSOC);
    if (!file || !*file)
        return Answer(SE_ERR_FNF);
    const std::string target = file;
    const std::string arguments = parameters ? parameters : "";
    std::vector<std::string> argv;
    if (IsAddress(target)) {
        if (!arguments.empty())
            return Answer(SE_ERR_FNF);
        argv = {kDesktopOpener, target};
    } else if (IsBareName(target)) {
        argv = {target};
    } else {
        const HostEntry entry = LookUpHost(file);
        if (entry.path.empty() || (!entry.program && !arguments.empty()))
            return Answer(SE_ERR_FNF);
        argv = entry.program ? std::vector<std::string>{entry.path} : std::vector<std::string>{kDesktopOpener, entry.path};
    }
    // One element means a program; the opener's list already has two. The parameters are not
    // split: "a b" arrives as the single argument "a b".
    if (argv.size() == 1 && !arguments.empty())
        argv.push_back(arguments);
    // Whatever kept the program from starting, the caller tells the user it could not start.
    return Answer(Launch(argv) == ERROR_SUCCESS ? kStarted : SE_ERR_FNF);
}

BOOL WinHelpA(HWND, LPCSTR helpFile, UINT command, ULONG_PTR)
{
    if (command == HELP_QUIT)
        return TRUE;
    const HostEntry entry = helpFile && *helpFile ? LookUpHost(helpFile) : HostEntry{};
    if (entry.path.empty() || Launch({kDesktopOpener, entry.path}) != ERROR_SUCCESS)
        return platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    return TRUE;
}
