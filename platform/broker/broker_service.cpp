/*
 * Serves card reader descriptors to local clients over a Unix socket. Start binds the socket and
 * launches one thread, where Serve accepts clients one at a time and Answer takes each through
 * three word exchanges before passing a descriptor or a refusal. The destructor wakes that thread
 * through a pipe and joins it before closing anything the thread uses.
 */
#include "platform/broker/broker.h"

#include "little_endian.h"

#include "platform/scsi/scsi_devices.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace broker {

namespace {

constexpr uint32_t kRefused = 0xFFFFFFFFu;
constexpr uint32_t kHandleFollows = 1;
constexpr int kClientTimeoutSeconds = 2;   // a silent client must not hold the service

// Sends one word as one message, with a descriptor attached when passFd is not negative. The
// receiver gets its own duplicate, so the caller still owns passFd.
bool SendWord(int fd, uint32_t word, int passFd = -1)
{
    uint8_t bytes[4];
    le::Store32(bytes, word);
    iovec io{bytes, sizeof bytes};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (passFd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
    }
    // MSG_NOSIGNAL turns a vanished client into a false result instead of a SIGPIPE that would end
    // the process.
    return ::sendmsg(fd, &msg, MSG_NOSIGNAL) == ssize_t(sizeof bytes);
}

bool ReceiveWord(int fd, uint32_t& word)
{
    uint8_t bytes[4];
    // A closed connection, a timeout or a short message all count as failure.
    if (::recv(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return false;
    word = le::Load32(bytes);
    return true;
}

// Only the service's own user (or the superuser) may ask it for devices.
bool PeerAllowed(int fd, pid_t& pid)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    // The process id comes from the kernel, so Answer can compare it with the one the client
    // states.
    pid = cred.pid;
    return cred.uid == ::geteuid() || cred.uid == 0;
}

}  // namespace

// Shared by the owner and the service thread. The counters are atomic because Served and Refused
// may be called while the thread is counting.
struct BrokerService::State {
    std::string path;
    DeviceOpener opener;
    int listenFd = -1;
    // A byte written to the second end makes the first readable, which ends Serve.
    int stopPipe[2] = {-1, -1};
    std::thread thread;
    std::atomic<unsigned> served{0};
    std::atomic<unsigned> refused{0};

    void Serve();
    void Answer(int client);
    void Refuse(int client);
};

std::string SocketPath()
{
    if (const char* path = std::getenv("ORVELLA_BROKER_SOCKET"); path && *path)
        return path;
    // Only an absolute runtime folder is used; otherwise the name under /tmp carries the user id
    // so that users do not collide.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/orvella-quenmarl.sock";
    return "/tmp/orvella-quenmarl-" + std::to_string(::getuid()) + ".sock";
}

// The caller receives the descriptor and must close it.
int OpenAttachedCardReader(char letter)
{
    std::shared_ptr<scsi::Target> target = scsi::AttachedTarget(letter);
    if (!target || !scsi::IsCardReader(*target))
        return -1;
    return target->OpenDescriptor();
}

// Counted before the final word goes out, so that a client that has its answer sees the count.
void BrokerService::State::Refuse(int client)
{
    ++refused;
    SendWord(client, kRefused);
}

// Handles one client from start to finish. A client of another user, or one that breaks off
// midway, is counted as refused but gets no refusal word.
void BrokerService::State::Answer(int client)
{
    pid_t peerPid = 0;
    if (!PeerAllowed(client, peerPid)) {
        ++refused;
        return;
    }
    uint32_t mode = 0, letter = 0, pid = 0;
    // The service's own words carry nothing; the client reads and ignores them.
    if (!SendWord(client, 0) || !ReceiveWord(client, mode) || !SendWord(client, 0) || !ReceiveWord(client, letter) ||
        !SendWord(client, 0) || !ReceiveWord(client, pid)) {
        ++refused;
        return;
    }
    // Only capital letters pass, so 'c' is refused. Modes 0 and 1 are treated alike from here on.
    if (mode > 1 || letter < 'A' || letter > 'Z' || pid != uint32_t(peerPid))
        return Refuse(client);
    int device = opener ? opener(char(letter)) : -1;
    if (device < 0)
        return Refuse(client);
    ++served;
    // The message carries a duplicate, so this process's copy is closed right after.
    SendWord(client, kHandleFollows, device);
    ::close(device);
}

void BrokerService::State::Serve()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before accepting, so a stop request wins over clients still waiting.
        if (fds[1].revents != 0)
            return;
        int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A client can leave between poll and accept; that must not end the service.
        if (client < 0)
            continue;
        timeval timeout{kClientTimeoutSeconds, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        Answer(client);
        ::close(client);
    }
}

std::unique_ptr<BrokerService> BrokerService::Start(const std::string& socketPath, DeviceOpener opener)
{
    auto state = std::make_unique<State>();
    state->path = socketPath;
    state->opener = std::move(opener);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must both fit in sun_path.
    if (socketPath.size() >= sizeof address.sun_path)
        return nullptr;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    state->listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (state->listenFd < 0)
        return nullptr;
    ::unlink(socketPath.c_str());
    // bind fails if the path still exists, which is why any old socket is unlinked first.
    if (::bind(state->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state->listenFd, 8) != 0 || ::pipe2(state->stopPipe, O_CLOEXEC) != 0) {
        ::close(state->listenFd);
        return nullptr;
    }
    ::chmod(socketPath.c_str(), 0600);
    // The State object stays at the same heap address when its unique_ptr moves into the
    // BrokerService, so the thread's pointer remains valid.
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Serve(); });
    return std::unique_ptr<BrokerService>(new BrokerService(std::move(state)));
}

BrokerService::BrokerService(std::unique_ptr<State> state) : state_(std::move(state)) {}

BrokerService::~BrokerService()
{
    char stop = 1;
    [[maybe_unused]] ssize_t n = ::write(state_->stopPipe[1], &stop, 1);
    // A client being answered is finished first. Closing the descriptors before the join would
    // pull them from under the running thread.
    state_->thread.join();
    ::close(state_->listenFd);
    ::close(state_->stopPipe[0]);
    ::close(state_->stopPipe[1]);
    ::unlink(state_->path.c_str());
}

unsigned BrokerService::Served() const
{
    return state_->served;
}

unsigned BrokerService::Refused() const
{
    return state_->refused;
}

}  // namespace broker
