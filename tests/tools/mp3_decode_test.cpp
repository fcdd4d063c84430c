// The mp3-decode harness over streams that end inside their last frame: it decodes every whole frame,
// says on standard error that the last one was cut, and ends with 0, as mpg123 does. A damaged frame
// inside the stream is still an error that leaves no output.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/mp3_decoder/mp3_file.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

namespace fs = std::filesystem;

// The result of one harness run: its exit code and everything it wrote to standard error.
struct HarnessRun {
    int exitCode = -1;
    std::string err;
};

// Runs the harness through a shell command line, so the paths are in single quotes and must not
// contain one themselves. The shell truncates stderr.txt on each run, so err holds the messages of
// this run only, even when a test decodes several files in one folder. ORVELLA_BIN_DIR must be
// set.
HarnessRun Decode(const test_support::TempFolder& folder, const std::string& in, const std::string& out)
{
    const std::string harness = std::string(std::getenv("ORVELLA_BIN_DIR")) + "/../bench/mp3-decode";
    const std::string errPath = folder.File("stderr.txt");
    HarnessRun run;
    run.exitCode = test_support::RunTool("'" + harness + "' '" + in + "' '" + out + "' 2>'" + errPath + "'");
    std::ifstream text(errPath);
    std::stringstream all;
    all << text.rdbuf();
    run.err = all.str();
    return run;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the harness opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Samples of both channels come back interleaved in one vector. A read failure is recorded with
// EXPECT_TRUE because ASSERT_TRUE can't be used in a function that returns a value; the caller
// carries on, and its size checks then run on whatever was read.
std::vector<int16_t> WavSamples(const std::string& path)
{
    testsupport::WavData wav;
    std::string error;
    EXPECT_TRUE(testsupport::ReadWav(path, &wav, &error)) << path << ": " << error;
    return wav.samples;
}

TEST(Mp3DecodeHarness, TheComplianceStreamCutInsideItsLastFrameDecodesAsTheReference)
{
    const std::string stream = std::string(std::getenv("ORVELLA_TESTDATA")) + "/mp3/l3-compl.bit";
    if (!fs::exists(stream))
        GTEST_SKIP() << "conformance data missing: " << stream;
    test_support::TempFolder folder("orvella-mp3-decode");
    ASSERT_FALSE(folder.path().empty());
    const HarnessRun run = Decode(folder, stream, folder.File("ours.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("ends inside the frame at byte 41472"), std::string::npos) << run.err;

    std::vector<int16_t> reference;
    std::string error;
    // Dropping the four characters of ".bit" turns l3-compl.bit into l3-compl.pcm, the reference
    // beside the stream.
    ASSERT_TRUE(testsupport::ReadRawPcm16(stream.substr(0, stream.size() - 4) + ".pcm", &reference, &error)) << error;
    const std::vector<int16_t> ours = WavSamples(folder.File("ours.wav"));
    // This must stop the test on a mismatch, since the loop below indexes reference by positions
    // in ours.
    ASSERT_EQ(ours.size(), reference.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
    // One step of 16-bit output is allowed for rounding.
    EXPECT_LE(worst, 1);
    if (test_support::HaveTool("mpg123")) {
        // Without --no-gapless, mpg123 may trim encoder delay and padding, and the counts would no
        // longer be of whole frames.
        ASSERT_TRUE(test_support::RunQuietly("mpg123 -q --no-gapless -w '" + folder.File("mpg123.wav") + "' '" +
                                             stream + "'"));
        EXPECT_EQ(ours.size(), WavSamples(folder.File("mpg123.wav")).size());
    }
}

// A short stream made by lame, and cut copies of it: each decodes to the whole stream's first frames.
class CutStream : public testing::Test {
protected:
    // Builds the uncut stream and its decoded samples, the baseline for the tests below. A skip or
    // fatal failure here keeps the test body from running.
    void SetUp() override
    {
        if (!test_support::HaveTool("sox") || !test_support::HaveTool("lame") || !test_support::HaveTool("mpg123"))
            GTEST_SKIP() << "sox, lame or mpg123 missing";
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(test_support::RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + folder_.File("tone.wav") +
                                             "' synth 0.5 sine 440 sine 1250"));
        // With -t lame leaves out its info frame, which holds no audio, so the frame count matches
        // the sample count checked below.
        ASSERT_TRUE(test_support::RunQuietly("lame --quiet -t -b 128 '" + folder_.File("tone.wav") + "' '" +
                                             folder_.File("whole.mp3") + "'"));
        bytes_ = testsupport::ReadFileBytes(folder_.File("whole.mp3"));
        std::string error;
        ASSERT_TRUE(mp3tools::SplitFrames(bytes_, &file_, &error)) << error;
        ASSERT_GE(file_.frames.size(), 10u);
        const HarnessRun whole = Decode(folder_, folder_.File("whole.mp3"), folder_.File("whole.wav"));
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(whole.err, "");
        wholePcm_ = WavSamples(folder_.File("whole.wav"));
        // An MPEG-1 Layer III frame holds 1152 samples per channel: 20 stereo frames give 46080
        // values.
        ASSERT_EQ(wholePcm_.size(), file_.frames.size() * 1152 * 2);
    }

    test_support::TempFolder folder_{"orvella-mp3-decode"};
    std::vector<uint8_t> bytes_;
    // Frame offsets in here are positions in bytes_.
    mp3tools::Mp3File file_;
    std::vector<int16_t> wholePcm_;
};

TEST_F(CutStream, DecodesEveryWholeFrameAndSaysWhereTheFileEnds)
{
    const size_t last = file_.frames.size() - 1;
    // Each case keeps everything before this offset, so the expected samples are the same for all
    // of them.
    const size_t lastAt = file_.frames[last].offset;
    struct Case {
        const char* what;
        size_t length;  // bytes of the stream kept
        bool cut;       // the copy ends inside a frame
    } cases[] = {
        {"inside the last frame's data", lastAt + 100, true},
        {"inside the last frame's header", lastAt + 2, true},
        {"one byte into the last frame", lastAt + 1, true},
        {"one byte short of the end", bytes_.size() - 1, true},
        {"at a frame's end", lastAt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = folder_.File("cut.mp3"), out = folder_.File("cut.wav");
        WriteBytes(in, std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<long>(c.length)));
        // Removes the previous case's output, so a run that writes nothing can't pass on old
        // samples.
        fs::remove(out);
        const HarnessRun run = Decode(folder_, in, out);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (c.cut) {
            // The reported position is where the cut frame begins, not where the file stops:
            // lastAt + 100 and lastAt + 1 both report lastAt.
            EXPECT_NE(run.err.find("ends inside the frame at byte " + std::to_string(lastAt)), std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
        const std::vector<int16_t> ours = WavSamples(out);
        // The index of the last frame is also the number of frames before it: of 20 frames, 19
        // remain, or 43776 values.
        ASSERT_EQ(ours.size(), last * 1152 * 2);
        // Samples must match exactly, as the same decoder read the same leading frames. The size
        // check above keeps this within wholePcm_.
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), wholePcm_.begin()));
        // mpg123 makes as many samples of the same copy.
        ASSERT_TRUE(test_support::RunQuietly("mpg123 -q --no-gapless -w '" + folder_.File("mpg123.wav") + "' '" +
                                             in + "'"));
        EXPECT_EQ(ours.size(), WavSamples(folder_.File("mpg123.wav")).size());
    }
}

TEST_F(CutStream, ADamagedFrameInsideTheStreamIsAnErrorAndWritesNothing)
{
    std::vector<uint8_t> damaged = bytes_;
    // A middle frame has whole frames on both sides, so the damage can't be taken for a cut at the
    // end.
    const size_t at = file_.frames[file_.frames.size() / 2].offset;
    damaged[at] = 0x12;  // no sync word where a frame begins
    damaged[at + 1] = 0x34;
    const std::string in = folder_.File("damaged.mp3"), out = folder_.File("damaged.wav");
    WriteBytes(in, damaged);
    const HarnessRun run = Decode(folder_, in, out);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("byte " + std::to_string(at)), std::string::npos) << run.err;
    // The frames ahead of the damage are intact, so this also checks that their samples aren't
    // left behind as partial output.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
