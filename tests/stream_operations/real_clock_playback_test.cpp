// A whole program run on the simulated sound device, as on a machine without sound: the player harness
// with ORVELLA_WAVE=simulated plays on the real clock, taking the track's own length, and leaves what it
// played in the file ORVELLA_WAVE_RECORD names; the same samples as on the manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

TEST(RealClockPlayback, TheSimulatedDevicePlaysInRealTimeAndKeepsAWaveFile)
{
    const char* bin = std::getenv("ORVELLA_BIN_DIR");
    const std::string player = bin != nullptr ? std::string(bin) + "/../bench/asp-play" : "";
    if (player.empty() || access(player.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the player harness is built with the benchmarks, which sanitizer builds leave out";
    if (!test_support::HaveTool("ffmpeg") || !test_support::HaveTool("sox"))
        GTEST_SKIP() << "ffmpeg makes the track and sox judges the recording";
    test_support::TempFolder folder{"real-clock"};
    const std::string track = folder.path() + "/tone.aac";
    constexpr double kSeconds = 1.5;
    ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1.5:sample_rate=44100 "
                                         "-ac 2 -c:a aac -b:a 128k -f adts -y " + track));
    const std::string manual = folder.path() + "/manual.wav";
    ASSERT_TRUE(test_support::RunQuietly(player + " --sim " + manual + " " + track));

    const std::string recorded = folder.path() + "/recorded.wav";
    const auto start = std::chrono::steady_clock::now();
    // A device that never plays would leave the player waiting: the outside limit ends such a run.
    ASSERT_TRUE(test_support::RunQuietly("ORVELLA_WAVE=simulated ORVELLA_WAVE_RECORD=" + recorded + " timeout 60 " +
                                         player + " " + track));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Never sooner than the music lasts (a slow machine only takes longer).
    EXPECT_GE(elapsed, kSeconds - 0.05);

    // sox reads the recording as a whole WAVE file of the device's format and length.
    EXPECT_EQ(test_support::ToolOutput("sox --i -r " + recorded), "44100\n");
    EXPECT_EQ(test_support::ToolOutput("sox --i -c " + recorded), "2\n");
    testsupport::WavData played;
    testsupport::WavData reference;
    std::string error;
    ASSERT_TRUE(testsupport::ReadWav(recorded, &played, &error)) << error;
    ASSERT_TRUE(testsupport::ReadWav(manual, &reference, &error)) << error;
    EXPECT_GE(played.samples.size(), static_cast<size_t>(kSeconds * 44100 * 2));
    EXPECT_EQ(played.samples, reference.samples);
}

}  // namespace
