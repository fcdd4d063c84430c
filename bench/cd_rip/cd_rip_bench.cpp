// CPU time of a digital rip of 10 minutes of simulated disc to raw PCM (no encoder), beside sox copying
// the same raw PCM, in one run; prints the ratio. Both run as whole processes.
//
//   cd_rip_bench [minutes]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/cd/sim_disc.h"
#include "tests/support/outside_tool.h"

namespace {

// CPU seconds (user + system) of a shell command and its children.
double ChildCpu(const std::string& command, int* status)
{
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    *status = std::system(command.c_str());
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
    const uint32_t sectors = uint32_t(minutes * 60 * 75);
    auto dir = std::filesystem::temp_directory_path() / ("cd_rip_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto settings = test_support::WriteSimDisc(dir, {{sectors}});
    std::ofstream(dir / "drive.conf") << "cue = " << settings.cuePath << "\n";
    const std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const std::string raw = (dir / "rip.raw").string();

    int status = 0;
    const double rip = ChildCpu("'" + self + "/cd-rip' '" + (dir / "drive.conf").string() + "' 0 " +
                                    std::to_string(sectors - 1) + " '" + raw + "'",
                                &status);
    const bool ripOk = status == 0 && std::filesystem::file_size(raw) == uint64_t(sectors) * 2352;
    std::printf("digital rip of %.1f min: %.3f s CPU%s\n", minutes, rip, ripOk ? "" : " (FAILED)");
    if (test_support::HaveTool("sox")) {
        const double sox = ChildCpu("sox -q -t raw -r 44100 -e signed -b 16 -c 2 '" + (dir / "disc.bin").string() +
                                        "' -t raw '" + (dir / "sox.raw").string() + "'",
                                    &status);
        std::printf("sox copy of the same PCM: %.3f s CPU\n", sox);
        if (sox > 0)
            std::printf("ratio rip / sox: %.2f\n", rip / sox);
    } else {
        std::printf("sox not found: no comparison\n");
    }
    std::filesystem::remove_all(dir);
    return ripOk ? 0 : 1;
}
