// Paints the same 640x480 scene (200 blits, 50 lines of text) for 300 frames with kit-paint (the kit in
// the headless presenter) and with cairo-paint (cairo into an image surface), each a whole process,
// and prints the CPU-time ratio (kit / cairo; at most 1.0 is the goal). The best of five runs counts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_tool.h"

namespace {

double Best(const std::vector<std::string>& args)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double t = test_support::ChildCpuSeconds(args, "/dev/null");
        if (t < 0)
            return -1.0;
        best = std::min(best, t);
    }
    return best;
}

}  // namespace

int main(int, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(argv[0]).parent_path();
    const std::string frames = "300";
    const double kit = Best({(folder / "kit-paint").string(), frames});
    const double cairo = Best({(folder / "cairo-paint").string(), frames});
    if (kit < 0 || cairo < 0) {
        std::fprintf(stderr, "a painter failed\n");
        return 1;
    }
    std::printf("paint 640x480, 200 blits + 50 text lines, %s frames: kit %.3f s, cairo %.3f s, ratio %.2f\n",
                frames.c_str(), kit, cairo, kit / cairo);
    return 0;
}
