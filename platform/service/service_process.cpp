/*
 * Starts, watches and ends service processes, and keeps the identity of each in a small text file
 * so that other processes can find it. SpawnDetached yields a process id with its start time,
 * WriteState saves the pair and ReadState brings it back. IsRunning, on which WaitForEnd and
 * Terminate rest, compares the pair with /proc, because an id alone may have passed to another
 * process. A state file can outlive its process, so ReadState has to be followed by IsRunning
 * before a service is taken to run.
 */
#include "platform/service/service_process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/whole_file.h"
#include "platform/ipc/peer_socket.h"
#include "platform/ipc/window_bridge.h"
#include "platform/kernel/errors.h"

namespace platform::service {

namespace {

// Field 3 (state) and field 22 (start time) of /proc/<pid>/stat; the name in field 2 may hold blanks
// and parentheses, so the fields are counted from its last ')'.
bool ReadProcessStat(pid_t pid, char* state, uint64_t* startTime)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // For an id that is not in use the file does not open, the text stays empty and no ')' is
    // found.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The text after the ')' begins with field 3, hence the first index: "7 (a b) S 1" gives S as
    // field 3 and 1 as field 4.
    for (int index = 3; fields >> field; ++index) {
        if (index == 3)
            *state = field.empty() ? '?' : field[0];
        if (index == 22) {
            *startTime = std::strtoull(field.c_str(), nullptr, 10);
            return true;
        }
    }
    return false;
}

std::string StateFolder()
{
    return platform::ipc::RuntimeFolder() + "/services";
}

// Service names compare without regard to case; characters a file name cannot hold are replaced.
std::string StateFileName(const std::string& serviceName)
{
    // "Card.Mgr 2" becomes card_mgr 2.pid.
    std::string name;
    for (unsigned char c : serviceName) {
        if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ')
            name += static_cast<char>(c);
        else
            name += '_';
    }
    return StateFolder() + "/" + name + ".pid";
}

// Runs in the forked children, so it uses nothing but write(). An error is not reported here; the
// reading side notices that bytes are missing.
void WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

// True only when all `size` bytes came. End of file before that gives false, which SpawnDetached
// takes as nothing sent.
bool ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

// Forks twice: the middle process opens a new session, forks the service and exits. The service is
// thus no child of the caller, which never has to reap it, and it is cut off from the caller's
// terminal session. Its id comes back through one pipe, an exec failure through the other.
DWORD SpawnDetached(const std::string& hostProgram, const std::vector<std::string>& arguments, ServiceProcess* out)
{
    struct stat info {};
    if (::stat(hostProgram.c_str(), &info) != 0)
        return platform::ErrorFromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return ERROR_FILE_NOT_FOUND;
    if (::access(hostProgram.c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;

    // Everything the children need is made before the fork: after it only async-signal-safe calls.
    std::vector<std::string> storage;
    storage.push_back(hostProgram);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // These pointers lead into `storage`, which must not change from here until the exec.
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // Close-on-exec makes the error pipe work: a successful exec closes the service's write end,
    // and the reader sees end of file.
    int pidPipe[2];
    int errorPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0)
        return platform::ErrorFromErrno(errno);
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        return platform::ErrorFromErrno(errno);
    }
    // Failing to open it is tolerated; the service then keeps the caller's standard input.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        const pid_t service = ::fork();
        if (service == 0) {
            if (devNull >= 0)
                ::dup2(devNull, STDIN_FILENO);
            // Descriptors of the caller (sockets, files) are not handed to the service.
            ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
            // The caller's threads may block the closing signals to take them themselves; the program
            // started must still end on SIGTERM.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(argv[0], argv.data());
            // Reached only when execv failed, as it does not return otherwise.
            const int error = errno;
            WriteAll(errorPipe[1], &error, sizeof error);
            ::_exit(127);
        }
        // Sends -1 when the second fork failed; the caller accepts only a positive id.
        WriteAll(pidPipe[1], &service, sizeof service);
        ::_exit(service > 0 ? 0 : 1);
    }
    ::close(pidPipe[1]);
    ::close(errorPipe[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (middle < 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(pidPipe[0]);
        ::close(errorPipe[0]);
        return platform::ErrorFromErrno(error);
    }
    int status = 0;
    // The middle process exits right after its fork, so this wait is short; it keeps a zombie from
    // being left behind.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t service = -1;
    // Both reads rely on the caller having closed its own write ends above; with one still open,
    // end of file would never come.
    const bool havePid = ReadAll(pidPipe[0], &service, sizeof service) && service > 0;
    ::close(pidPipe[0]);
    int execError = 0;
    // Waits until the service has either executed its program or failed to, since its write end
    // stays open until then.
    const bool execFailed = ReadAll(errorPipe[0], &execError, sizeof execError);  // EOF: exec succeeded
    ::close(errorPipe[0]);
    if (!havePid)
        return ERROR_GEN_FAILURE;
    if (execFailed)
        return platform::ErrorFromErrno(execError);

    ServiceProcess process;
    process.pid = service;
    char state = 0;
    if (!ReadProcessStat(service, &state, &process.startTime))
        process.startTime = 0;  // it has ended already: started, and now reported stopped
    *out = process;
    return ERROR_SUCCESS;
}

bool IsRunning(const ServiceProcess& process)
{
    if (process.pid <= 0)
        return false;
    char state = 0;
    uint64_t startTime = 0;
    if (!ReadProcessStat(process.pid, &state, &startTime))
        return false;
    // A different start time means that the id was reused. A zombie (Z) or dead (X) process may
    // still be listed but counts as ended.
    return startTime == process.startTime && state != 'Z' && state != 'X';
}

// Uses a process descriptor because waitpid works only for children, which a detached service is
// not.
bool WaitForEnd(const ServiceProcess& process, int waitMs)
{
    if (!IsRunning(process))
        return true;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
    // Either the process ended since the check above or no descriptor can be had; without one
    // there is no wait, and the present state is the answer.
    if (pidfd < 0)
        return !IsRunning(process);
    // Checked again with the descriptor held: the id cannot pass to another process now.
    if (IsRunning(process)) {
        pollfd wait{pidfd, POLLIN, 0};
        while (::poll(&wait, 1, waitMs) < 0 && errno == EINTR) {
        }
    }
    ::close(pidfd);
    // A timeout and an exit both arrive here, and a fresh check tells them apart.
    return !IsRunning(process);
}

// Sends SIGTERM and nothing stronger, so a program that ignores it still runs after the wait and
// the result is false.
bool Terminate(const ServiceProcess& process, int waitMs)
{
    if (!IsRunning(process))
        return true;
    // The signal also fails when the process has just ended, which counts as success.
    if (::kill(process.pid, SIGTERM) != 0)
        return !IsRunning(process);
    return WaitForEnd(process, waitMs);
}

bool ReadState(const std::string& serviceName, ServiceProcess* out)
{
    std::ifstream file(StateFileName(serviceName));
    ServiceProcess process;
    // A missing file, text that is not two numbers and an id of zero or less all count as no
    // record, and `out` is left alone.
    if (!(file >> process.pid >> process.startTime) || process.pid <= 0)
        return false;
    *out = process;
    return true;
}

bool WriteState(const std::string& serviceName, const ServiceProcess& process)
{
    const std::string folder = platform::ipc::RuntimeFolder();
    // The runtime folder comes first, because the services folder lies inside it.
    if (!platform::ipc::PrepareRuntimeFolder(folder) || !platform::ipc::PrepareRuntimeFolder(StateFolder()))
        return false;
    // Written in the form ReadState parses: id 4711 with start time 98765 becomes "4711 98765" and
    // a newline.
    return files::ReplaceWholeFile(StateFileName(serviceName),
                                   std::to_string(process.pid) + ' ' + std::to_string(process.startTime) + '\n', 0644);
}

void RemoveState(const std::string& serviceName)
{
    std::remove(StateFileName(serviceName).c_str());
}

}  // namespace platform::service
