// The picture pop-up following a slideshow: popup-slideshow (the headless player playing a track whose
// one page sequence holds 20 pictures of 1280x720, made by cjpeg, while the pop-up turns through them)
// against picture-decode of the same 20 JPEG files, one process each, as whole processes in one run,
// taking turns for three rounds, best of each. Prints CPU seconds, peak memory and the CPU ratio (ours /
// the decodes'); the goal is a ratio of at most 1.3.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/process_comparison.h"
#include "platform/drives/paths.h"
#include "tests/app_popups/popup_media.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// Each round starts one slideshow process and one decoder process per page, so 20 pages over 3
// rounds make 3 slideshow runs and 60 decodes.
constexpr int kSlideshowPages = 20;
constexpr int kSlideshowRounds = 3;

// A smooth picture with some texture, different for every page.
bool WriteSlidePpm(const std::string& path, int page)
{
    constexpr int width = 1280, height = 720;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    // The noise depends on the page number alone, so every run of the benchmark writes the same
    // pixels.
    uint32_t seed = 11u + static_cast<uint32_t>(page);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, which this generator step relies on.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the noise lies between -8 and 7.
            const int noise = static_cast<int>(seed >> 28) - 8;
            const double wave = 40.0 * std::sin((x + 37 * page) * 0.01) * std::cos(y * 0.013);
            // The operators apply from left to right: for page 19 and x = 1279, 1659 * 255 / 1280
            // is 330, and % 256 leaves 74. The clamp comes before the cast because noise can push
            // a value below 0 or above 255, which would wrap in an unsigned char.
            row[3 * x] = static_cast<unsigned char>(std::clamp((x + 20 * page) * 255 / width % 256 + noise, 0, 255));
            row[3 * x + 1] = static_cast<unsigned char>(std::clamp(int(128 + wave) + noise, 0, 255));
            // Noise is subtracted here, so blue moves against red and green.
            row[3 * x + 2] = static_cast<unsigned char>(std::clamp(y * 255 / height - noise, 0, 255));
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    // Stream errors stick, so a failed open or an earlier failed write still shows here.
    return bool(out);
}

}  // namespace

int main()
{
    test_support::TempFolder folder("popup-bench");
    const std::string work = folder.path();
    std::filesystem::create_directories(work + "/media");
    std::filesystem::create_directories(work + "/scratch");
    std::vector<std::string> jpegs;
    std::vector<std::string> slides;
    for (int page = 0; page < kSlideshowPages; ++page) {
        const std::string ppm = work + "/slide" + std::to_string(page) + ".ppm";
        const std::string jpeg = work + "/slide" + std::to_string(page) + ".jpg";
        if (!WriteSlidePpm(ppm, page) || !test_support::RunQuietly("cjpeg -quality 85 -outfile " + jpeg + " " + ppm)) {
            std::fprintf(stderr, "popup_bench: cannot make the pictures (cjpeg)\n");
            return 1;
        }
        jpegs.push_back(jpeg);
        // The decoder gets host paths, while the track's page sequence takes the Windows form of
        // the same files in the same order.
        slides.push_back(platform::paths::HostPathToWindows(jpeg));
    }
    const std::string track =
        popups_test::WritePopupTrack(work + "/media", "slides.sdi", work + "/scratch", {"Slides", 10.0, "", {slides}});
    if (track.empty()) {
        std::fprintf(stderr, "popup_bench: cannot write the track\n");
        return 1;
    }
    const std::string harness = benchsupport::BesideThisProgram("popup-slideshow");
    const std::string decoder = benchsupport::BesideThisProgram("picture-decode");
    // The first round is accepted because a fresh cost is not Ok(); the comparisons below depend
    // on that.
    test_support::ProcessCost oursBest, theirsBest;
    for (int round = 0; round < kSlideshowRounds; ++round) {
        // The slideshow keeps its settings in this folder, so removing it makes each round start
        // from the same state.
        std::filesystem::remove_all(work + "/registry");
        const test_support::ProcessCost ours =
            test_support::RunMeasured({harness, work, platform::paths::HostPathToWindows(track)});
        if (!ours.Ok()) {
            std::fprintf(stderr, "popup_bench: popup-slideshow failed\n");
            return 1;
        }
        test_support::ProcessCost theirs;
        theirs.cpuSeconds = 0;
        for (const std::string& jpeg : jpegs) {
            // The output becomes slide0.jpg.ppm, which leaves the source slide0.ppm untouched.
            const test_support::ProcessCost one = test_support::RunMeasured({decoder, jpeg, jpeg + ".ppm"});
            if (!one.Ok()) {
                std::fprintf(stderr, "popup_bench: picture-decode failed on %s\n", jpeg.c_str());
                return 1;
            }
            theirs.cpuSeconds += one.cpuSeconds;
            // The decoders run one after another, so their CPU times add up but their memory does
            // not: the largest single peak counts.
            theirs.peakMegabytes = std::max(theirs.peakMegabytes, one.peakMegabytes);
        }
        // CPU time alone picks the best round, and the peak printed is the one from that round,
        // not the lowest seen.
        if (!oursBest.Ok() || ours.cpuSeconds < oursBest.cpuSeconds)
            oursBest = ours;
        if (!theirsBest.Ok() || theirs.cpuSeconds < theirsBest.cpuSeconds)
            theirsBest = theirs;
    }
    // The lower bound prevents a division by zero when the measured time is 0.
    const double ratio = oursBest.cpuSeconds / std::max(theirsBest.cpuSeconds, 1e-6);
    std::printf("picture pop-up over %d pages of 1280x720 JPEG\n", kSlideshowPages);
    std::printf("  popup-slideshow        CPU %.3f s  peak %.1f MB\n", oursBest.cpuSeconds, oursBest.peakMegabytes);
    std::printf("  picture-decode x %d    CPU %.3f s  peak %.1f MB\n", kSlideshowPages, theirsBest.cpuSeconds,
                theirsBest.peakMegabytes);
    // A missed goal is only printed; the exit code stays 0.
    std::printf("  CPU ratio %.2f (goal at most 1.3): %s\n", ratio, ratio <= 1.3 ? "met" : "NOT met");
    return 0;
}
