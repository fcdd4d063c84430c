// Paints the same 640x480 scene (200 blits, 50 lines of text) for 300 frames with kit-paint (the kit in
// the headless presenter) and with cairo-paint (cairo into an image surface), each a whole process,
// and prints the CPU-time ratio (kit / cairo; at most 1.0 is the goal). The runs alternate, kit then
// cairo, five times, so that a machine busy for a while weighs on both alike; the best run of each counts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_tool.h"

int main(int, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(argv[0]).parent_path();
    const std::string frames = "300";
    const std::vector<std::string> kitRun{(folder / "kit-paint").string(), frames};
    const std::vector<std::string> cairoRun{(folder / "cairo-paint").string(), frames};
    double kit = 1e9, cairo = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double k = test_support::ChildCpuSeconds(kitRun, "/dev/null");
        const double c = test_support::ChildCpuSeconds(cairoRun, "/dev/null");
        if (k < 0 || c < 0) {
            std::fprintf(stderr, "a painter failed\n");
            return 1;
        }
        kit = std::min(kit, k);
        cairo = std::min(cairo, c);
    }
    std::printf("paint 640x480, 200 blits + 50 text lines, %s frames: kit %.3f s, cairo %.3f s, ratio %.2f\n",
                frames.c_str(), kit, cairo, kit / cairo);
    return 0;
}
