/*
 * Checks that the client end of the broker pipe closes a descriptor that arrives with an empty
 * message. The test plays the service in the same process: it listens on a socket, lets
 * CreateFileA connect through the path in ORVELLA_BROKER_SOCKET, sends the message and searches
 * its own open descriptors after the read. The variable must be set and the listener ready before
 * the pipe is opened.
 */
#include "platform/broker/broker.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Whether any descriptor of this process is open on `path`.
bool ProcessHolds(const fs::path& path)
{
    // Each entry is a link to what the descriptor is open on. An entry that cannot be read gives
    // an empty path, which matches nothing; the path asked for must be absolute and free of links
    // to match.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == path)
            return true;
    }
    return false;
}

// Sends a message of `size` bytes that carries `fd`.
bool SendWithDescriptor(int socket, size_t size, int fd)
{
    uint8_t bytes[4] = {1, 0, 0, 0};
    // The size may be at most 4, the length of the array.
    iovec io{bytes, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    // For an empty message success is a result of 0, so the result is compared with the size and
    // not tested for being positive.
    return ::sendmsg(socket, &msg, MSG_NOSIGNAL) == ssize_t(size);
}

// A service that hands a descriptor with an empty message must not leave it open in the client.
TEST(BrokerPipe, EmptyMessageWithDescriptorLeavesNothingOpen)
{
    const fs::path dir = fs::temp_directory_path() / ("broker-pipe-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string socketPath = (dir / "service.sock").string();
    const fs::path passed = dir / "passed-device";
    ::close(::open(passed.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ::setenv("ORVELLA_BROKER_SOCKET", socketPath.c_str(), 1);

    // Sequenced packets keep message boundaries, so an empty message can be delivered at all.
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The waiting queue lets the connection complete before accept4 is called, so one thread can
    // play both ends.
    ASSERT_EQ(::listen(listener, 1), 0);

    HANDLE pipe = CreateFileA("\\\\.\\pipe\\quenmarl", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    int service = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(service, 0);
    // This copy is closed right after sending, so a descriptor found later can only be the one the
    // client received.
    int device = ::open(passed.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(SendWithDescriptor(service, 0, device));
    ::close(device);

    uint8_t bytes[4];
    DWORD got = 0;
    ReadFile(pipe, bytes, sizeof bytes, &got, nullptr);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(ProcessHolds(passed));

    CloseHandle(pipe);
    ::close(service);
    ::close(listener);
    ::unsetenv("ORVELLA_BROKER_SOCKET");
    fs::remove_all(dir);
}

}  // namespace
