// Decodes the same 1920x1080 JPEG and PNG with picture-decode, djpeg and pngtopnm, each a whole
// process writing a PPM, and prints the CPU-time ratios (ours / theirs; at most 1.0 is the goal). The
// pictures are made by cjpeg and pnmtopng from a generated picture in a temporary folder. The programs
// take turns for fifteen rounds, so that a change in the machine's load falls on both sides of a ratio;
// the best run of each counts.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/outside_tool.h"

namespace {

using test_support::ChildCpuSeconds;

// Smooth gradients with some texture, as photographs and menu backgrounds have.
bool WriteSourcePpm(const std::string& path, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28) - 8;
            const double wave = 40.0 * std::sin(x * 0.01) * std::cos(y * 0.013);
            row[3 * x] = static_cast<unsigned char>(std::clamp(x * 255 / width + noise, 0, 255));
            row[3 * x + 1] = static_cast<unsigned char>(std::clamp(int(128 + wave) + noise, 0, 255));
            row[3 * x + 2] = static_cast<unsigned char>(std::clamp(y * 255 / height - noise, 0, 255));
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    return bool(out);
}

struct Contender {
    std::vector<std::string> args;
    std::string stdoutPath = {};
    double best = 1e9;
};

// False when a program failed.
bool RunInTurns(std::vector<Contender>& contenders)
{
    for (int round = 0; round < 15; ++round) {
        for (Contender& c : contenders) {
            const double t = ChildCpuSeconds(c.args, c.stdoutPath);
            if (t < 0)
                return false;
            c.best = std::min(c.best, t);
        }
    }
    return true;
}

}  // namespace

int main(int, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path harness = fs::absolute(argv[0]).parent_path() / "picture-decode";
    const fs::path dir = fs::temp_directory_path() / ("picture-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "source.ppm").string();
    const std::string jpeg = (dir / "picture.jpg").string();
    const std::string png = (dir / "picture.png").string();
    const std::string out = (dir / "out.ppm").string();
    if (!WriteSourcePpm(source, 1920, 1080) || ChildCpuSeconds({"cjpeg", "-quality", "90", "-outfile", jpeg, source}) < 0 ||
        ChildCpuSeconds({"pnmtopng", source}, png) < 0) {
        std::fprintf(stderr, "cannot make the pictures (cjpeg and pnmtopng are needed)\n");
        fs::remove_all(dir);
        return 1;
    }
    std::vector<Contender> runs = {{{harness.string(), jpeg, out}},
                                   {{"djpeg", "-pnm", "-outfile", out, jpeg}},
                                   {{harness.string(), png, out}},
                                   {{"pngtopnm", png}, out}};
    const bool ran = RunInTurns(runs);
    fs::remove_all(dir);
    if (!ran) {
        std::fprintf(stderr, "a decoder failed\n");
        return 1;
    }
    const double oursJpeg = runs[0].best, djpeg = runs[1].best, oursPng = runs[2].best, pngtopnm = runs[3].best;
    std::printf("1920x1080 JPEG, CPU seconds: ours %.4f, djpeg %.4f, ratio %.2f\n", oursJpeg, djpeg, oursJpeg / djpeg);
    std::printf("1920x1080 PNG,  CPU seconds: ours %.4f, pngtopnm %.4f, ratio %.2f\n", oursPng, pngtopnm,
                oursPng / pngtopnm);
    return 0;
}
