#include "platform/ipc/window_bridge.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipc/bridge_protocol.h"
#include "platform/ipc/peer_socket.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

namespace platform::ipc {
namespace {

// A hang guard for peers that stop answering; a message being sent waits as long as its handler runs.
constexpr unsigned kReplyTimeoutSeconds = 30;

// `hwnd` is the number the owning process uses, so it means something only together with `pid`.
struct RemoteWindow {
    pid_t pid;
    uint64_t hwnd;
};

// Start fills the descriptors and the path before it creates the thread, and the destructor
// touches them again only after the join, so the members need no lock.
class Listener {
public:
    bool Start(const std::string& folder);
    ~Listener();

private:
    void Run();
    void Serve(int fd);

    // Here and in the pipe, -1 marks what was never opened, so the destructor can clean up after a
    // Start that failed halfway.
    int listenFd_ = -1;
    // Run polls the read end [0]; the destructor writes to the write end [1].
    int stopPipe_[2] = {-1, -1};
    std::string path_;
    std::thread thread_;
};

// `lock` guards every other field; the functions that use them take it themselves, except
// FolderLocked, which expects it held.
struct BridgeState {
    std::mutex lock;
    std::string folder;
    // Entries are only appended, never removed or reordered: a handle already given out must keep
    // naming the same window.
    std::vector<RemoteWindow> remotes;  // a remote handle is (1 << 40) | index
    bool listening = false;
};

// Allocated once and never deleted, so threads that still run while static objects are destroyed
// can use it.
BridgeState& State()
{
    static BridgeState* state = new BridgeState;
    return *state;
}

std::string OwnFolder()
{
    // A relative value is ignored, because the folder would then depend on each process's working
    // directory and processes would not find each other.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir == '/')
        return std::string(dir) + "/orvella";
    // The user id keeps the folders of different users apart in the shared /tmp.
    return "/tmp/orvella-" + std::to_string(geteuid());
}

// A named folder that others may enter is refused for the sockets and the mutexes' files; without a
// folder a second start would find neither the first one's windows nor its mutex and run beside it, so
// the process's own folder serves instead.
std::string DefaultFolder()
{
    const char* named = std::getenv("ORVELLA_RUNTIME_DIR");
    // A variable set to nothing counts as unset and prints no message.
    if (named == nullptr || *named == '\0')
        return OwnFolder();
    if (PrepareRuntimeFolder(named))
        return named;
    const std::string own = OwnFolder();
    std::fprintf(stderr,
                 "ORVELLA_RUNTIME_DIR=%s is not a folder of this user closed to everyone else; the runtime "
                 "folder is %s\n",
                 named, own.c_str());
    return own;
}

// The caller holds `s.lock`. The folder is chosen at the first use and then kept, so later changes
// to the environment have no effect.
std::string FolderLocked(BridgeState& s)
{
    if (s.folder.empty())
        s.folder = DefaultFolder();
    return s.folder;
}

// Process 4321 gets "<folder>/4321.sock"; OtherProcesses reads the pid back out of this name, so
// the two must change together.
std::string SocketPath(const std::string& folder, pid_t pid)
{
    return folder + "/" + std::to_string(pid) + ".sock";
}

// The folder is checked before a socket is made in it, and the thread starts last, when all it
// reads is in place. After a false return the destructor releases whatever was opened.
bool Listener::Start(const std::string& folder)
{
    if (!PrepareRuntimeFolder(folder) || pipe2(stopPipe_, O_CLOEXEC) != 0)
        return false;
    path_ = SocketPath(folder, getpid());
    listenFd_ = ListenLocal(path_);
    if (listenFd_ < 0)
        return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

Listener::~Listener()
{
    if (thread_.joinable()) {
        // One byte is enough: it makes the read end ready and ends the endless poll in Run.
        char stop = 1;
        (void)!write(stopPipe_[1], &stop, 1);
        // The join comes before the closes below, since Run may still be polling these descriptors
        // or serving a peer.
        thread_.join();
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        // Reached only when this object did bind the path, so a failed start removes no file.
        unlink(path_.c_str());
    }
    for (int fd : stopPipe_) {
        if (fd >= 0)
            close(fd);
    }
}

void Listener::Run()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            // A signal interrupting the poll is no reason to stop listening.
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the socket, so connections still queued do not delay the shutdown.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept, for example when the peer has already gone, just leads back to the
            // poll.
            if (fd >= 0) {
                // Served on this same thread: the next peer waits until this request is answered,
                // including the whole run of a sent message's handler.
                Serve(fd);
                close(fd);
            }
        }
    }
}

// Messages of the system below WM_USER may carry addresses (texts, records, timer procedures) that mean
// nothing here and would be followed by DefWindowProc or DispatchMessage; only the harmless ones cross.
// The list outlives the static objects, as the bridge's state does: the listener's thread serves until
// its own static object ends, which may come after theirs.
std::mutex& LocalMessagesLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<uint32_t>& LocalOnlyMessages()
{
    static std::vector<uint32_t>* messages = new std::vector<uint32_t>;
    return *messages;
}

// The local list is consulted first and wins over the general rule. With WM_USER at 0x0400,
// message 0x0401 crosses unless KeepMessageLocal has listed it, while WM_SETTEXT (0x000C), whose
// argument is an address, is refused.
bool MayCrossProcesses(uint32_t message)
{
    {
        std::lock_guard<std::mutex> guard(LocalMessagesLock());
        const std::vector<uint32_t>& local = LocalOnlyMessages();
        if (std::find(local.begin(), local.end(), message) != local.end())
            return false;
    }
    return message >= WM_USER || message == WM_NULL || message == WM_CLOSE;
}

// Runs on the listener's thread. Queries about a handle that is not local answer 0 with status 0;
// posting or sending to one answers ERROR_INVALID_WINDOW_HANDLE.
BridgeReply Handle(const BridgeRequest& request)
{
    BridgeReply reply;
    // Only these two operations carry a message, so only they pass through the message filter.
    const bool delivers =
        request.operation == BridgeOperation::postMessage || request.operation == BridgeOperation::sendMessage;
    if (delivers && !MayCrossProcesses(request.message)) {
        reply.status = ERROR_ACCESS_DENIED;
        return reply;
    }
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    // Only windows of this process answer: no null, broadcast or forwarded handles.
    const bool local = hwnd && hwnd != HWND_BROADCAST && !user::IsRemoteHandle(hwnd);
    switch (request.operation) {
    case BridgeOperation::findWindow:
        // A text that was not given becomes null, which stays distinct from a text that is empty.
        reply.value = reinterpret_cast<uintptr_t>(user::FindLocalTopLevelWindow(
            request.className ? request.className->c_str() : nullptr,
            request.windowName ? request.windowName->c_str() : nullptr));
        break;
    case BridgeOperation::isWindow:
        reply.value = local && IsWindow(hwnd) ? 1 : 0;
        break;
    case BridgeOperation::postMessage:
        if (!local || !PostMessageA(hwnd, request.message, request.wParam, static_cast<LPARAM>(request.lParam)))
            reply.status = local ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE;
        break;
    case BridgeOperation::nextWindow:
        // A handle that is not local starts the walk at the first window; NextRemoteTopLevelWindow
        // sends 0 for that purpose.
        reply.value = reinterpret_cast<uintptr_t>(user::NextLocalTopLevelWindow(local ? hwnd : nullptr));
        break;
    case BridgeOperation::getProperty:
        // The request has no field of its own for a property name; GetRemoteProperty puts it in
        // `className`.
        if (local && request.className)
            reply.value = reinterpret_cast<uintptr_t>(GetPropA(hwnd, request.className->c_str()));
        break;
    case BridgeOperation::sendMessage:
        // The window is tested first because the result of SendMessageA belongs to the handler and
        // cannot tell a missing window from an answer of 0.
        if (!local || !IsWindow(hwnd)) {
            reply.status = ERROR_INVALID_WINDOW_HANDLE;
            break;
        }
        reply.value = static_cast<uint64_t>(SendMessageA(hwnd, request.message, request.wParam,
                                                         static_cast<LPARAM>(request.lParam)));
        break;
    }
    return reply;
}

// Reads in two steps: the fixed-size header tells the text lengths, and those tell how much more
// to read. A request that is cut short or malformed gets no reply; the connection closes and Call
// returns false at the other end.
void Listener::Serve(int fd)
{
    if (!PeerIsSameUser(fd))
        return;  // another user's process gets nothing, not even a reply
    SetReceiveTimeout(fd, kReplyTimeoutSeconds);
    std::vector<uint8_t> request(kRequestHeaderSize);
    size_t classLength = 0, nameLength = 0;
    if (!ReadFull(fd, request.data(), request.size()) ||
        !ReadRequestTextLengths(request.data(), request.size(), classLength, nameLength))
        return;
    // Growing the buffer keeps the header in front, so DecodeRequest sees the whole record in one
    // piece.
    request.resize(kRequestHeaderSize + classLength + nameLength);
    if (!ReadFull(fd, request.data() + kRequestHeaderSize, classLength + nameLength))
        return;
    auto decoded = DecodeRequest(request.data(), request.size());
    if (!decoded)
        return;
    std::vector<uint8_t> reply = EncodeReply(Handle(*decoded));
    WriteFull(fd, reply.data(), reply.size());
}

// One request to the process `pid`; false when it cannot be reached or does not answer (`timedOut` set
// when it did not answer in time). A sent message waits `sendLimitSeconds`, 0 for as long as it takes.
bool Call(const std::string& folder, pid_t pid, const BridgeRequest& request, BridgeReply& reply,
          unsigned sendLimitSeconds = 0, bool* timedOut = nullptr)
{
    const std::string path = SocketPath(folder, pid);
    int fd = ConnectLocal(path);
    if (fd < 0) {
        // A refused connection means that the file exists but nobody listens on it. Signal 0 only
        // tests whether the process exists, and ESRCH alone permits the removal, so a live process
        // keeps its file.
        if (errno == ECONNREFUSED && kill(pid, 0) != 0 && errno == ESRCH)
            unlink(path.c_str());  // its process ended without removing it
        return false;
    }
    // Checked before anything is written, so the texts and arguments do not reach another user's
    // process.
    bool ok = PeerIsSameUser(fd);
    // Queries and posts get the fixed 30 seconds. A sent message gets the caller's limit, or none
    // when that is 0, since its handler may run for long.
    if (ok && request.operation != BridgeOperation::sendMessage)
        SetReceiveTimeout(fd, kReplyTimeoutSeconds);
    else if (ok && sendLimitSeconds != 0)
        SetReceiveTimeout(fd, sendLimitSeconds);
    std::vector<uint8_t> bytes = EncodeRequest(request);
    uint8_t answer[kReplySize];
    ok = ok && WriteFull(fd, bytes.data(), bytes.size());
    errno = 0;  // a peer that closes without answering leaves it so
    if (ok && !ReadFull(fd, answer, sizeof answer)) {
        // These are the codes a blocking read leaves when the socket's receive time-out passes.
        if (timedOut)
            *timedOut = errno == EAGAIN || errno == EWOULDBLOCK;
        ok = false;
    }
    close(fd);
    if (!ok)
        return false;
    auto decoded = DecodeReply(answer, sizeof answer);
    if (!decoded)
        return false;
    // Written only after a complete exchange. True means that an answer came, not that the
    // operation succeeded: callers still look at `reply.status`.
    reply = *decoded;
    return true;
}

std::vector<pid_t> OtherProcesses(const std::string& folder)
{
    std::vector<pid_t> pids;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return pids;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // ".sock" has five characters, so a usable name needs at least one more in front.
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".sock") != 0)
            continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        // The digits must reach exactly to the suffix: in "12.sock" parsing stops at position 2,
        // which is 7 - 5, while "12a.sock" is skipped.
        if (pid > 0 && end == name.c_str() + name.size() - 5 && pid != getpid())
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    // readdir gives no particular order, and NextRemoteTopLevelWindow relies on ascending pids to
    // visit each process once.
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The handle that stands for window `hwnd` of process `pid`, the same one each time.
HWND RemoteHandle(pid_t pid, uint64_t hwnd)
{
    BridgeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A known window is searched for first, so that callers may compare handles for equality.
    size_t index = 0;
    while (index < s.remotes.size() && (s.remotes[index].pid != pid || s.remotes[index].hwnd != hwnd))
        ++index;
    if (index == s.remotes.size())
        s.remotes.push_back(RemoteWindow{pid, hwnd});
    // Bit 40 marks the handle as remote and the low bits hold the index: entry 3 becomes
    // 0x10000000003.
    return reinterpret_cast<HWND>((uintptr_t(1) << 40) | index);
}

// The folder, and the remote window behind a handle; false for an unknown handle.
bool ResolveRemote(HWND hwnd, std::string& folder, RemoteWindow& remote)
{
    BridgeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const uintptr_t index = reinterpret_cast<uintptr_t>(hwnd) & ((uintptr_t(1) << 40) - 1);
    // The mark must be tested too, since the low bits of a local handle could happen to be a valid
    // index.
    if (!user::IsRemoteHandle(hwnd) || index >= s.remotes.size())
        return false;
    folder = FolderLocked(s);
    remote = s.remotes[index];
    return true;
}

// Runs one operation on a remote window and turns each kind of failure into a last error: an
// unknown handle, no answer, a time-out, or the status the owner replied with.
bool CallRemote(HWND hwnd, BridgeOperation operation, UINT message, WPARAM wParam, LPARAM lParam, BridgeReply& reply,
                unsigned sendLimitSeconds = 0)
{
    std::string folder;
    RemoteWindow remote{};
    if (!ResolveRemote(hwnd, folder, remote))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    BridgeRequest request;
    request.operation = operation;
    request.window = remote.hwnd;
    request.message = message;
    request.wParam = wParam;
    request.lParam = static_cast<uint64_t>(lParam);
    bool timedOut = false;
    // A process that cannot be reached is reported like a vanished window.
    if (!Call(folder, remote.pid, request, reply, sendLimitSeconds, &timedOut))
        return FailWith(timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE, false);
    if (reply.status != 0)
        return FailWith(reply.status, false);
    return true;
}

}  // namespace

void EnsureWindowBridge()
{
    BridgeState& s = State();
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.listening)
            return;
        // Set under the lock before the start, so of several threads just one goes on. The others
        // may return before the socket is listening, and a failed start is not repeated.
        s.listening = true;
        folder = FolderLocked(s);
    }
    // Ends with the process's static objects: the thread stops and the socket file goes.
    static Listener listener;
    listener.Start(folder);
}

HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName)
{
    std::string folder;
    {
        BridgeState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        folder = FolderLocked(s);
    }
    // Such a small value is an atom and not a pointer, so it must not be read as text.
    if (className && reinterpret_cast<uintptr_t>(className) < 0x10000)
        return nullptr;  // class atoms mean nothing in another process
    if (!PrepareRuntimeFolder(folder))
        return nullptr;
    BridgeRequest request;
    request.operation = BridgeOperation::findWindow;
    if (className)
        request.className = std::string(className);
    if (windowName)
        request.windowName = std::string(windowName);
    // Processes are asked in ascending pid order and the first match wins; one that fails to
    // answer is passed over.
    for (pid_t pid : OtherProcesses(folder)) {
        BridgeReply reply;
        if (!Call(folder, pid, request, reply) || reply.status != 0 || reply.value == 0)
            continue;
        return RemoteHandle(pid, reply.value);
    }
    return nullptr;
}

HWND NextRemoteTopLevelWindow(HWND after)
{
    std::string folder;
    // Pid 0 is below every listed pid, so without a start window each process is asked from its
    // first window.
    RemoteWindow from{0, 0};
    if (after) {
        if (!ResolveRemote(after, folder, from))
            return nullptr;
    } else {
        folder = RuntimeFolder();
        if (!PrepareRuntimeFolder(folder))
            return nullptr;
    }
    // The rest of the current process's windows, then each later process from its first window.
    for (pid_t pid : OtherProcesses(folder)) {
        // Starting from a window of process 200 with 100, 200 and 300 present, 100 is skipped, 200
        // is asked for the window after it, and 300 for its first.
        if (pid < from.pid)
            continue;
        BridgeRequest request;
        request.operation = BridgeOperation::nextWindow;
        request.window = pid == from.pid ? from.hwnd : 0;
        BridgeReply reply;
        if (Call(folder, pid, request, reply) && reply.status == 0 && reply.value != 0)
            return RemoteHandle(pid, reply.value);
    }
    return nullptr;
}

// The value returned is the owner's number; if it is an address or handle there, it cannot be used
// as one here.
HANDLE GetRemoteProperty(HWND hwnd, LPCSTR name)
{
    std::string folder;
    RemoteWindow remote{};
    if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000 || !ResolveRemote(hwnd, folder, remote))
        return nullptr;
    BridgeRequest request;
    request.operation = BridgeOperation::getProperty;
    request.window = remote.hwnd;
    request.className = std::string(name);
    BridgeReply reply;
    if (!Call(folder, remote.pid, request, reply) || reply.status != 0)
        return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(reply.value));
}

// False also when the owner cannot be reached, not just when it says the window is gone.
bool IsRemoteWindow(HWND hwnd)
{
    BridgeReply reply;
    return CallRemote(hwnd, BridgeOperation::isWindow, 0, 0, 0, reply) && reply.value != 0;
}

// True means that the owner's queue took the message, not that it has been handled.
bool PostRemoteMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    BridgeReply reply;
    return CallRemote(hwnd, BridgeOperation::postMessage, message, wParam, lParam, reply);
}

bool SendRemoteMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                       unsigned limitSeconds)
{
    BridgeReply reply;
    if (!CallRemote(hwnd, BridgeOperation::sendMessage, message, wParam, lParam, reply, limitSeconds))
        return false;
    // Assigned only on success; after a failure the caller's variable is unchanged.
    result = static_cast<LRESULT>(reply.value);
    return true;
}

// Stores the name without checking it; the check comes when the folder is used. A listener already
// started keeps its old path.
void SetRuntimeFolder(const std::string& folder)
{
    BridgeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folder = folder;
}

std::string RuntimeFolder()
{
    BridgeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return FolderLocked(s);
}

// Holds from the next request on, for all windows of the process; repeated calls add no second
// entry.
void KeepMessageLocal(UINT message)
{
    std::lock_guard<std::mutex> guard(LocalMessagesLock());
    std::vector<uint32_t>& local = LocalOnlyMessages();
    if (std::find(local.begin(), local.end(), message) == local.end())
        local.push_back(message);
}

}  // namespace platform::ipc
