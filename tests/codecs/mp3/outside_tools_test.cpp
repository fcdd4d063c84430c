// Files made by lame decode within 1 LSB of mpg123 --no-gapless; lame and mpg123 judge our output.
#include <gtest/gtest.h>

#include "bench/mp3_decoder/mp3_file.h"
#include "codecs/mp3/frame_header.h"
#include "codecs/mp3/side_info.h"
#include "tests/codecs/mp3/mp3_test_util.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace {

struct LameCase {
    // The name serves as file name and as test name, so it must be unique and made of characters
    // that both accept.
    const char* name;
    int sampleRate;
    int channels;
    const char* options;  // -t: no tag frame, so that both decoders see the same frames
    bool transients;      // clicks every 23 ms: the encoder switches to short blocks throughout
};

// Granules coded with short blocks (block type 2), from the side information of every frame.
int ShortBlockGranules(const mp3tools::Mp3File& file)
{
    int count = 0;
    for (const mp3tools::FrameSpan& span : file.frames) {
        mp3::FrameHeader h;
        mp3::ParseFrameHeader(file.bytes.data() + span.offset, &h);
        mp3::SideInfo si;
        // Side information follows the four header bytes and, when the frame is protected, a
        // two-byte CRC.
        const uint8_t* side = file.bytes.data() + span.offset + 4 + (h.crc ? 2 : 0);
        if (!mp3::ReadSideInfo(side, h, mp3::FrameDataLength(h) - h.SideInfoBytes(), &si, mp3test::Quiet()))
            continue;
        // Channel 0 alone is looked at, so an MPEG-1 frame adds at most 2 and an MPEG-2 frame at
        // most 1.
        for (int gr = 0; gr < h.Granules(); ++gr)
            count += si.gr[gr][0].ShortBlocks() ? 1 : 0;
    }
    return count;
}

class LameFile : public ::testing::TestWithParam<LameCase> {};

// The synthetic signal is encoded once by lame and decoded twice, by mpg123 for the reference and
// by our decoder, then both results are compared sample by sample.
TEST_P(LameFile, DecodesWithinOneLsbOfMpg123)
{
    if (!test_support::HaveTool("lame") || !test_support::HaveTool("mpg123"))
        GTEST_SKIP() << "lame or mpg123 missing";
    const LameCase& c = GetParam();
    const std::string base = mp3test::TempDir() + "/" + c.name;
    testsupport::WavData source;
    source.sampleRate = static_cast<uint32_t>(c.sampleRate);
    source.channels = static_cast<uint16_t>(c.channels);
    // A period of 0.023 s lies below the 0.1 s limit in TestSignal and selects noise bursts over a
    // quiet background; 0.37 s gives sparse clicks over the full tones.
    source.samples = mp3test::TestSignal(c.sampleRate, c.channels, 1.5, c.transients ? 0.023 : 0.37);
    std::string error;
    ASSERT_TRUE(testsupport::WriteWav(base + ".wav", source, &error)) << error;
    ASSERT_TRUE(test_support::RunQuietly(std::string("lame --quiet -t ") + c.options + " " + base + ".wav " + base + ".mp3"));
    // Without gapless trimming mpg123 keeps the encoder's delay and padding, so its sample count
    // can equal ours.
    ASSERT_TRUE(test_support::RunQuietly("mpg123 -q --no-gapless -w " + base + "-ref.wav " + base + ".mp3"));

    mp3tools::Mp3File file;
    ASSERT_TRUE(mp3tools::SplitFrames(testsupport::ReadFileBytes(base + ".mp3"), &file, &error)) << error;
    std::vector<int16_t> ours;
    ASSERT_TRUE(mp3tools::DecodeFile(file, &ours, &error)) << error;
    testsupport::WavData reference;
    ASSERT_TRUE(testsupport::ReadWav(base + "-ref.wav", &reference, &error)) << error;

    // Makes sure that the case really exercises short blocks. At 44100 Hz, 1.5 s is about 58
    // frames with two granules each, so more than about 29 of some 116 granules must be short.
    if (c.transients) {
        EXPECT_GT(ShortBlockGranules(file), static_cast<int>(file.frames.size()) / 2);
    }
    ASSERT_EQ(reference.channels, file.channels);
    ASSERT_EQ(static_cast<int>(reference.sampleRate), file.sampleRate);
    // Compare indexes both vectors up to the given count, so equal sizes have to be established
    // before it runs.
    ASSERT_EQ(ours.size(), reference.samples.size());
    const mp3test::PcmDifference d = mp3test::Compare(ours, reference.samples, ours.size());
    EXPECT_LE(d.maxAbs, 1);
    // With no error above 1, an rms of 0.5 means that at most a quarter of the samples differ,
    // since sqrt(0.25) = 0.5.
    EXPECT_LE(d.rms, 0.5);
}

// Rates from 32000 Hz up produce MPEG-1 frames and the lower ones MPEG-2, so both frame layouts
// are covered, each with a case of short blocks.
INSTANTIATE_TEST_SUITE_P(
    Modes, LameFile,
    ::testing::Values(LameCase{"Mpeg1Stereo44100", 44100, 2, "-m s -b 128", false},
                      LameCase{"Mpeg1JointStereo48000", 48000, 2, "-m j -b 192", false},
                      LameCase{"Mpeg1DualChannel44100", 44100, 2, "-m d -b 160", false},
                      LameCase{"Mpeg1Mono32000", 32000, 1, "-m m -b 64", false},
                      LameCase{"Mpeg1WithCrc", 44100, 2, "-p -m j -b 128", false},
                      LameCase{"Mpeg1Vbr", 44100, 2, "-V 2", false},
                      LameCase{"Mpeg1ShortBlocks", 44100, 2, "-m j -b 128", true},
                      LameCase{"Mpeg2JointStereo22050", 22050, 2, "-m j -b 64", false},
                      LameCase{"Mpeg2Mono24000", 24000, 1, "-m m -b 32", false},
                      LameCase{"Mpeg2Stereo16000ShortBlocks", 16000, 2, "-m s -b 48", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A Layer II stream has the same sync pattern as Layer III, so the refusal has to come from the
// layer field of the header, both in the file splitter and in the decoder.
TEST(OutsideFiles, OtherLayersAreRefused)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const std::string base = mp3test::TempDir() + "/layer2";
    ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v quiet -y -f lavfi -i sine=frequency=440:duration=0.2 -c:a mp2 -b:a 128k " +
                             base + ".mp2"));
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(base + ".mp2");
    // Guards against an empty file, which would be refused for the wrong reason.
    ASSERT_GT(bytes.size(), 4u);
    mp3tools::Mp3File file;
    std::string error;
    EXPECT_FALSE(mp3tools::SplitFrames(bytes, &file, &error));
    mp3::Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open());
    decoder.Start();
    // There is room for 64 stereo frames, far more than 0.2 s of sound needs, so the -1 cannot
    // stem from a short output buffer.
    std::vector<int16_t> pcm(1152 * 2 * 64);
    size_t samples = 0;
    EXPECT_EQ(decoder.DecodeFrames(bytes.data(), bytes.size(), pcm.data(), pcm.size(), &samples), -1);
}

}  // namespace
