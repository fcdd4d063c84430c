// Ownership of the library between processes.
#include "card_reader_rig.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cardtest {
namespace {

// The probe is built beside the test program.
std::string BinDir()
{
    if (const char* bin = std::getenv("ORVELLA_BIN_DIR"); bin && *bin)
        return bin;
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

// The probe program, with a pipe to its standard input and one from its standard output.
class Probe {
public:
    explicit Probe(bool hold)
    {
        std::string path = BinDir() + "/card_access_probe";
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {path.data(), const_cast<char*>(hold ? "hold" : "once"), nullptr};
        spawnError_ = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
        if (spawnError_ != 0)
            pid_ = -1;
        path_ = path;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
    }
    ~Probe()
    {
        Kill();
        if (stdout_)
            std::fclose(stdout_);
    }

    // The probe's results of DDSysInit and DDSysDrive.
    bool Results(unsigned long& init, unsigned long& scan)
    {
        return stdout_ && std::fscanf(stdout_, "%lx %lx", &init, &scan) == 2;
    }
    void Kill()
    {
        if (stdin_ >= 0)
            ::close(std::exchange(stdin_, -1));
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(std::exchange(pid_, -1), nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    std::string Why() const { return path_ + ": " + std::strerror(spawnError_); }

private:
    pid_t pid_ = -1;
    int spawnError_ = 0;
    std::string path_;
    int stdin_ = -1;
    FILE* stdout_ = nullptr;
};

using OwnerProcess = CardReaderRig;

TEST_F(OwnerProcess, AnotherProcessCannotClaimOrUseTheLibrary)
{
    Probe probe(false);
    ASSERT_TRUE(probe.Started()) << probe.Why();
    unsigned long init = 0, scan = 0;
    ASSERT_TRUE(probe.Results(init, scan));
    EXPECT_EQ(init, DD_E_GENERAL);
    EXPECT_EQ(scan, DD_E_NOT_OWNER);
}

TEST_F(OwnerProcess, ClaimEndsWhenTheOwningProcessDies)
{
    ASSERT_EQ(DDSysFini(), DD_OK);
    Probe holder(true);
    ASSERT_TRUE(holder.Started()) << holder.Why();
    unsigned long init = 1, scan = 0;
    ASSERT_TRUE(holder.Results(init, scan));
    ASSERT_EQ(init, DD_OK) << "the probe owns the library now";
    EXPECT_EQ(DDSysInit(), DD_E_GENERAL);
    EXPECT_EQ(DDSysDrive(0, reinterpret_cast<WORD*>(&scan)), DD_E_NOT_OWNER);

    holder.Kill();   // no DDSysFini: the system drops the claim with the process
    EXPECT_EQ(DDSysInit(), DD_OK);
}

}  // namespace
}  // namespace cardtest
