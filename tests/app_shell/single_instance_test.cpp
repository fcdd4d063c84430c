// The single-instance mutex across processes: of starts that claim it at the same moment, exactly one
// gets it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/shell/player_app.h"
#include "tests/support/child_process.h"

namespace {

// Reads one byte; false at the end of the stream.
bool ReadByte(int fd, char& byte)
{
    for (;;) {
        const ssize_t got = read(fd, &byte, 1);
        if (got >= 0)
            return got == 1;
        if (errno != EINTR)
            return false;
    }
}

// A start's claim: waits until the release pipe ends, claims the mutex, reports 'W' (won) or 'L' and
// keeps what it won until the hold pipe ends, so that the other start claims while it is held.
int ClaimRole(const std::vector<std::string>& args)
{
    if (args.size() != 4)
        return 2;
    char byte = 0;
    ReadByte(std::stoi(args[0]), byte);
    CSingleInstanceMutex mutex;
    const char answer = mutex.Acquire(args[3].c_str(), true) ? 'W' : 'L';
    if (write(std::stoi(args[1]), &answer, 1) != 1)
        return 3;
    ReadByte(std::stoi(args[2]), byte);
    return 0;
}
const test_support::ChildRoleRegistrar g_claimRole("claim-single-instance", ClaimRole);

// A pipe whose ends stay in this process, but for the one a child is to inherit.
struct Pipe {
    Pipe() { ok = pipe2(fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    void Inherit(int end) { fcntl(fds[end], F_SETFD, 0); }
    void CloseRead() { Close(0); }
    void CloseWrite() { Close(1); }
    void Close(int end)
    {
        if (fds[end] >= 0)
            close(fds[end]);
        fds[end] = -1;
    }
    int fds[2] = {-1, -1};
    bool ok = false;
};

TEST(SingleInstanceMutex, OfTwoStartsReleasedAtTheSameMomentExactlyOneGetsIt)
{
    // Pairs side by side, each pair claiming a name of its own; every start waits on one pipe whose end
    // releases them all at once.
    constexpr int kPairs = 16;
    constexpr int kRounds = 6;
    int failedPairs = 0;
    for (int round = 0; round < kRounds; ++round) {
        Pipe release, hold;
        ASSERT_TRUE(release.ok && hold.ok);
        release.Inherit(0);
        hold.Inherit(0);
        std::vector<Pipe> reports(kPairs);
        std::vector<pid_t> children;
        for (int pair = 0; pair < kPairs; ++pair) {
            Pipe& report = reports[pair];
            ASSERT_TRUE(report.ok);
            report.Inherit(1);
            const std::string name = "orvella-claim-" + std::to_string(round) + "-" + std::to_string(pair);
            for (int start = 0; start < 2; ++start) {
                const pid_t child = test_support::StartChild(
                    "claim-single-instance", {std::to_string(release.fds[0]), std::to_string(report.fds[1]),
                                              std::to_string(hold.fds[0]), name});
                ASSERT_GT(child, 0);
                children.push_back(child);
            }
            report.CloseWrite();
        }
        release.CloseRead();
        hold.CloseRead();
        release.CloseWrite();  // go
        for (int pair = 0; pair < kPairs; ++pair) {
            int winners = 0;
            for (int start = 0; start < 2; ++start) {
                char answer = 0;
                ASSERT_TRUE(ReadByte(reports[pair].fds[0], answer)) << "round " << round << " pair " << pair;
                winners += answer == 'W';
            }
            if (winners != 1) {
                ++failedPairs;
                ADD_FAILURE() << "round " << round << " pair " << pair << ": " << winners << " starts got the mutex";
            }
        }
        hold.CloseWrite();
        for (pid_t child : children)
            EXPECT_EQ(test_support::WaitChild(child), 0);
    }
    EXPECT_EQ(failedPairs, 0);
}

}  // namespace
