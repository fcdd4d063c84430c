// A unit's error ends the run: an own-format AAC track with a corrupted frame, played through the player
// graph to the simulated device, ends with the decoder's error and then one abnormal finish, so the player
// hears its end like that of any other run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/stream/simulated_playback.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

class OwnFormatPlayback : public playback_test::SimulatedPlayback {
protected:
    OwnFormatPlayback() : SimulatedPlayback(kGraphZovAacPlay) {}
};

// The offsets of the ADTS frames of a stream.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& adts)
{
    std::vector<size_t> offsets;
    for (size_t at = 0; at + 7 <= adts.size();) {
        offsets.push_back(at);
        const size_t length = ((adts[at + 3] & 3u) << 11) | (size_t(adts[at + 4]) << 3) | (adts[at + 5] >> 5);
        if (length < 7)
            break;
        at += length;
    }
    return offsets;
}

TEST_F(OwnFormatPlayback, ACorruptedFrameEndsTheRunWithTheErrorAndOneAbnormalFinish)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg makes the stream";
    test_support::TempFolder folder;
    const std::string path = folder.File("in.aac");
    ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=2 -ac 2 -ar 44100 "
                                         "-c:a aac -b:a 128k -f adts " + path));
    std::vector<uint8_t> adts = testsupport::ReadFileBytes(path);
    const std::vector<size_t> frames = FrameOffsets(adts);
    ASSERT_GT(frames.size(), 60u);
    // Frame 40's first element claims to be a coupling channel, which the decoder cannot read past.
    adts[frames[40] + 7] = 0x40;
    FILE* file = std::tmpfile();
    std::fwrite(adts.data(), 1, adts.size(), file);
    std::fseek(file, 0, SEEK_SET);

    int start = 0, rate = 44100, bits = 16, channels = 2, length = static_cast<int>(adts.size());
    const int ids[] = {304, 30, 301, 302, 303, 50};
    void* values[] = {file, &start, &rate, &bits, &channels, &length};
    ASSERT_EQ(engine_->Open(), 0);
    ASSERT_EQ(engine_->SetParam(6, ids, values), 0);
    ASSERT_EQ(engine_->Start(), 0);
    ASSERT_TRUE(PlayUntil([&] { return owner_.Seen(kAspuStatusFinished); }, 200)) << "the run never ends";
    for (int i = 0; i < 5; ++i) {
        platform::test::AdvanceClock(200);
        Settle();
    }
    {
        std::lock_guard<std::mutex> guard(owner_.lock);
        ASSERT_FALSE(owner_.errors.empty());
        EXPECT_EQ(owner_.errors.front(), 130) << "the decoder's error";
        ASSERT_EQ(owner_.status.back(), kAspuStatusFinished);
    }
    EXPECT_EQ(owner_.Count(kAspuStatusFinished), 1u);
    EXPECT_EQ(owner_.finishValues, std::vector<int>{130}) << "an abnormal finish carries the error";
    engine_->End();
    engine_->Close();
    std::fclose(file);
    platform::wave::test::TakePlayedBytes();
}

}  // namespace
