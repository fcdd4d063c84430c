/*
 * Checks which requests the broker service grants and which it refuses. Ask plays the client on a
 * raw socket: for mode, letter and process id in turn it takes a word from the service and sends
 * its own, then receives the final word, which carries a descriptor if the request was granted.
 * The opener given to the service notes each letter it is asked for, so the test can tell that
 * refused requests never got that far.
 */
#include "platform/broker/broker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Speaks the pipe protocol over a raw socket; returns the final word and any descriptor received.
struct Reply {
    // Stays false if the exchange breaks off early, which tells a lost connection from a refusal
    // that arrives as a word.
    bool complete = false;
    uint32_t word = 0;
    // Stays -1 if none came; otherwise the caller has to close it.
    int fd = -1;
};

Reply Ask(const std::string& path, uint32_t mode, uint32_t letter, uint32_t pid)
{
    Reply reply;
    int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return reply;
    }
    // The content of the service's words is ignored, but each must be read before the next one is
    // sent to keep both sides in step.
    for (uint32_t word : {mode, letter, pid}) {
        uint32_t ignored;
        if (::recv(s, &ignored, 4, 0) != 4 || ::send(s, &word, 4, MSG_NOSIGNAL) != 4) {
            ::close(s);
            return reply;
        }
    }
    uint8_t bytes[4];
    iovec io{bytes, 4};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (::recvmsg(s, &msg, 0) == 4) {
        reply.complete = true;
        std::memcpy(&reply.word, bytes, 4);
        if (cmsghdr* c = CMSG_FIRSTHDR(&msg); c && c->cmsg_type == SCM_RIGHTS)
            std::memcpy(&reply.fd, CMSG_DATA(c), sizeof(int));
    }
    ::close(s);
    return reply;
}

TEST(BrokerService, AnswersOnlyWellFormedRequestsOfTheCallingProcess)
{
    std::string path = (std::filesystem::temp_directory_path() / ("broker-" + std::to_string(::getpid()))).string();
    std::string asked;
    auto service = broker::BrokerService::Start(path, [&](char letter) {
        asked += letter;
        return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    });
    ASSERT_NE(service, nullptr);
    uint32_t self = uint32_t(::getpid());
    const struct {
        const char* what;
        uint32_t mode, letter, pid;
        // 1 for a granted request, 0xFFFFFFFF for a refused one.
        uint32_t word;
        bool descriptor;
    } cases[] = {
        {"probe", 0, 'E', self, 1, true},
        {"open", 1, 'Z', self, 1, true},
        {"unknown mode", 2, 'E', self, 0xFFFFFFFF, false},
        {"not a drive letter", 1, 'e', self, 0xFFFFFFFF, false},
        {"another process's id", 1, 'E', self + 1, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = Ask(path, c.mode, c.letter, c.pid);
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.word, c.word);
        EXPECT_EQ(r.fd >= 0, c.descriptor);
        if (r.fd >= 0)
            ::close(r.fd);
    }
    // "E" comes from the probe and "Z" from the open request, so both modes reach the opener.
    EXPECT_EQ(asked, "EZ") << "the opener is asked only for valid requests";
    EXPECT_EQ(service->Served(), 2u);
    EXPECT_EQ(service->Refused(), 3u);
    service.reset();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket goes with the service";
}

}  // namespace
