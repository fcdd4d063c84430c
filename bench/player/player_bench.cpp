// A 3-minute track played through the player window, headless, by the whole program (orvella given the
// track on its command line, with continuous title scrolling on, the simulated sound device playing on the
// real clock) against asp-play --sim of the same content file, as whole processes in one run, alternating,
// best CPU time of 3. Prints CPU seconds, peak memory and the ratio; the goal is a CPU ratio of at most 1.2.
// The program is not told to quit when the track ends: it gets SIGTERM once the track's length has played
// and its wave-out unit has ended (seen in its debugger output), or 15 s after that length at the latest.
// The CPU time is the program's own: the manager service it starts runs as a process of its own.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/manager_service.h"
#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "bench/common/program_environment.h"
#include "platform/ipc/window_bridge.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/manager_service_stop.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kPlayerBenchRuns = 3;
int gPlayerTrackSeconds = 180;
constexpr int kScrollTextsBits = 8 | 2;  // the default check boxes with continuous text scrolling
// A long name, so that the title scrolls for the whole track.
constexpr char kTrackName[] = "A three-minute benchmark track whose name is far too long for the player window";

using Clock = std::chrono::steady_clock;

// The program's private settings below `base`, without an X display.
std::vector<std::string> PlayerEnvironment(const std::string& base)
{
    std::vector<std::string> environment = benchsupport::PrivateProgramEnvironment(base, {"DISPLAY="});
    environment.push_back("ORVELLA_PRESENTER=headless");
    return environment;
}

// The folders and settings the program finds at start: `base` as drive M: with the media folder M:\media
// (the player opens a command-line file only from its library), continuous text scrolling.
bool PreparePlayerFolders(const std::string& base)
{
    std::error_code ignored;
    for (const char* folder : {"/config", "/data", "/home", "/run"})
        std::filesystem::create_directories(base + folder, ignored);
    std::filesystem::permissions(base + "/run", std::filesystem::perms::owner_all, ignored);
    std::ofstream(base + "/drives.conf") << "M: dir " << base << "\n";
    platform::registry::SetStorageFolder(base + "/config/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    return platform::profile::WriteProfileString("Settings", "MediaPath", "M:\\media") != FALSE &&
           platform::profile::WriteProfileInt("Settings", "CheckBoxs", kScrollTextsBits) != FALSE;
}

// The manager service the program starts is left running by it; the next run must start its own.
void StopPlayerManagerService(const std::string& base)
{
    platform::ipc::SetRuntimeFolder(base + "/run");
    test_support::StopManagerService();
}

double CpuOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// One run of the program over the track: from its start until SIGTERM ends it after the track has played.
benchsupport::ProcessCost PlayThroughProgram(const std::string& base, const std::string& trackArgument)
{
    benchsupport::ProcessCost cost;
    std::vector<std::string> environment = PlayerEnvironment(base);
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = benchsupport::BesideThisProgram("../bin/orvella");
    std::string argument = trackArgument;
    char* argv[] = {program.data(), argument.data(), nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return cost;
    }

    // Reads the debugger output until the track has played and the wave-out unit has ended, or the bound.
    const Clock::time_point start = Clock::now();
    const Clock::time_point earliest = start + std::chrono::seconds(gPlayerTrackSeconds);
    const Clock::time_point bound = earliest + std::chrono::seconds(15);
    std::string pending, output;
    bool running = false, waveOutEnded = false, open = true;
    while (Clock::now() < bound && !(waveOutEnded && Clock::now() >= earliest)) {
        pollfd entry{fds[0], POLLIN, 0};
        if (!open || poll(&entry, 1, 200) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) {
            open = false;
            break;  // the program ended by itself
        }
        pending.append(chunk, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            output += line + "\n";
            running = running || line.rfind("start-up 21: running", 0) == 0;
            waveOutEnded = waveOutEnded || (running && line.find("CAspuWaveOut ExitThread") != std::string::npos);
        }
    }
    kill(pid, SIGTERM);
    // The last lines, up to its exit (bounded: a program that does not end is killed).
    const Clock::time_point quitBound = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() < quitBound) {
        pollfd entry{fds[0], POLLIN, 0};
        char chunk[4096];
        if (open && poll(&entry, 1, 100) > 0) {
            const ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n > 0)
                output.append(chunk, static_cast<size_t>(n));
            else
                open = false;
        } else if (!open) {
            usleep(100000);
        }
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        ended = wait4(pid, &status, 0, &usage);
    }
    close(fds[0]);
    StopPlayerManagerService(base);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!running || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "player_bench: the program did not play and end in order:\n%s\n", output.c_str());
        return cost;
    }
    if (!waveOutEnded)
        std::fprintf(stderr, "player_bench: no end of the wave-out unit seen; ended after %.0f s\n", seconds);
    cost.cpuSeconds = CpuOf(usage);
    cost.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    return cost;
}

}  // namespace

int main(int argc, char** argv)
{
    // With a folder argument the files are written there and kept, for a look at them; a second argument
    // gives another track length in seconds, for a quick try.
    test_support::TempFolder folder("player-bench");
    if (argc > 2)
        gPlayerTrackSeconds = std::max(1, std::atoi(argv[2]));
    const std::string base = argc > 1 ? std::string(argv[1]) : folder.path();
    const std::string media = base + "/media";
    std::error_code ignored;
    std::filesystem::create_directories(media, ignored);
    const std::vector<uint8_t> adts =
        test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, gPlayerTrackSeconds), 44100, 2, 128000);
    // The writer joins the folder and the file name the layer's way, with a backslash.
    std::string track = test_support::WriteAacContentFile(media, adts, kTrackName);
    std::replace(track.begin(), track.end(), '\\', '/');
    if (adts.empty() || track.empty() || !PreparePlayerFolders(base)) {
        std::fprintf(stderr, "player_bench: the track or the program's settings cannot be written\n");
        return 1;
    }
    const std::string trackArgument = "M:\\media\\" + std::filesystem::path(track).filename().string();
    const std::vector<std::string> aspPlay = {benchsupport::BesideThisProgram("asp-play"), "--sim",
                                              base + "/asp-play.wav", track};

    benchsupport::ProcessCost ours, theirs;
    for (int run = 0; run < kPlayerBenchRuns; ++run) {
        const benchsupport::ProcessCost program = PlayThroughProgram(base, trackArgument);
        const benchsupport::ProcessCost harness = benchsupport::RunProcess(aspPlay);
        if (!program.Ok() || !harness.Ok()) {
            std::fprintf(stderr, "player_bench: %s failed\n", program.Ok() ? "asp-play" : "orvella");
            return 1;
        }
        std::printf("  run %d: orvella %.3f s, asp-play %.3f s\n", run + 1, program.cpuSeconds, harness.cpuSeconds);
        std::fflush(stdout);
        benchsupport::KeepBest(ours, program);
        benchsupport::KeepBest(theirs, harness);
    }
    std::printf("A %d s track played, whole processes (best CPU time of %d runs, peak resident memory):\n",
                gPlayerTrackSeconds, kPlayerBenchRuns);
    std::printf("  %-44s %9s %9s\n", "program", "CPU s", "peak MB");
    std::printf("  %-44s %9.3f %9.1f\n", "orvella (player window, headless)", ours.cpuSeconds, ours.peakMegabytes);
    std::printf("  %-44s %9.3f %9.1f\n", "asp-play --sim", theirs.cpuSeconds, theirs.peakMegabytes);
    const double ratio = ours.cpuSeconds / std::max(theirs.cpuSeconds, 1e-3);
    std::printf("  CPU ratio orvella / asp-play %.2f (goal <= 1.2 %s); peak memory ratio %.2f\n", ratio,
                ratio <= 1.2 ? "met" : "MISSED", ours.peakMegabytes / std::max(theirs.peakMegabytes, 1e-3));
    return 0;
}
