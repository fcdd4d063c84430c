// Decoding graphs of different kinds running at once in one process (a title playing while a file is
// imported or converted, a card track beside an own-format title): each one's output is exactly what it
// gives when it runs alone, so no decoder state is shared between them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/stream_graph.h"
#include "tests/support/outside_tool.h"
#include "tests/support/row_graph.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

using Done = test_support::RunDone;

// Each kind of decoding graph, ending in a file writer.
enum class Kind { kOwnMp3, kMp3File, kMp3Import, kOwnAac, kCardAac };

// Each row names a unit, its input links and its output links. Equal numbers join two units, here
// 1 from reader to decoder and 2 from decoder to writer, and the row of zeros ends the table.
constexpr GraphTemplateRow kOwnMp3Rows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuZovMp3Decoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};
constexpr GraphTemplateRow kMp3FileRows[] = {
    {kAspuMp3FileReader, {0}, {1}}, {kAspuMp3Decoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};
constexpr GraphTemplateRow kMp3ImportRows[] = {
    {kAspuMp3FileReader, {0}, {1}}, {kAspuMp3FrameValidator, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};
constexpr GraphTemplateRow kOwnAacRows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuZovDecoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};
// Only the middle unit differs from kOwnAacRows, so both graphs can be fed the same ADTS stream.
constexpr GraphTemplateRow kCardAacRows[] = {
    {kAspuZovFileReader, {0}, {1}}, {kAspuSdDecoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};

const GraphTemplateRow* RowsOf(Kind kind)
{
    // Each enumerator has its case, and a new kind needs one here as well; without it the graph
    // would be built from a null table.
    switch (kind) {
    case Kind::kOwnMp3: return kOwnMp3Rows;
    case Kind::kMp3File: return kMp3FileRows;
    case Kind::kMp3Import: return kMp3ImportRows;
    case Kind::kOwnAac: return kOwnAacRows;
    case Kind::kCardAac: return kCardAacRows;
    }
    return nullptr;
}

// The answer decides both which stream a run is given and the value of `kind_` that its reader
// receives.
bool IsMp3(Kind kind) { return kind == Kind::kOwnMp3 || kind == Kind::kMp3File || kind == Kind::kMp3Import; }

// One run of a graph over the given stream (44.1 kHz stereo MPEG-1 layer III or ADTS AAC): Begin starts it,
// Finish waits for its end and answers what it wrote.
class DecodeRun {
public:
    // The two temporary files come from the member initialisers, so they are already open when
    // this body writes the stream into one of them.
    DecodeRun(Kind kind, const std::vector<uint8_t>& stream) : graph_(RowsOf(kind))
    {
        std::fwrite(stream.data(), 1, stream.size(), in_);
        // The reader gets the open file, not its name, and reads on from wherever the position
        // stands.
        std::fseek(in_, 0, SEEK_SET);
        length_ = static_cast<int>(stream.size());
        kind_ = IsMp3(kind) ? 1 : 0;
        // Every unit takes its own ids from the whole list: the readers (10000, 14000), the decoders (13000,
        // 31000, 26000 or 24000), the validator (30000) and the writer (7000).
        ids_ = {10000, 10005, 10007, 10001, 10003, 7000,
                14000, 14001, 14002, 14003, 14004, 14005, 14006, 14007,
                13001, 13002, 13004, 31002, 31007, 31008, 30000, 30001, 30003, 30004,
                kind == Kind::kCardAac ? 24000 : 26000, kind == Kind::kCardAac ? 24001 : 26001,
                kind == Kind::kCardAac ? 24002 : 26002};
        // This list must match `ids_` entry by entry. It holds addresses of this object's own
        // members, so a DecodeRun must not be copied or moved. Several ids share a member: 10003,
        // 14005 and 30000 all point to `rate_`.
        values_ = {in_,       &length_,  &kind_,     &zero_,     &rate_,    out_,
                   in_,       &length_,  &interval_, &version_,  &layer_,   &rate_,   &bitRate_, &variable_,
                   &version_, &layer_,   &channels_, &channels_, &version_, &layer_,  &rate_,    &channels_,
                   &version_, &layer_,   &rate_,     &bits_,     &channels_};
    }
    ~DecodeRun()
    {
        // This covers a run that was opened but never finished, for example when Start failed. The
        // graph is closed before the files because its units still hold them.
        if (open_) {
            graph_.End();
            graph_.Close();
        }
        std::fclose(in_);
        std::fclose(out_);
    }

    bool Begin()
    {
        graph_.SetStatusCallback(&Done::Status, reinterpret_cast<intptr_t>(&done_));
        graph_.SetErrCallback(&Done::Error, reinterpret_cast<intptr_t>(&done_));
        if (graph_.Open() != 0)
            return false;
        // Set directly after Open, so that the destructor closes the graph even if Start fails.
        open_ = true;
        graph_.SetParam(static_cast<int>(ids_.size()), ids_.data(), values_.data());
        return graph_.Start() == 0;
    }

    std::vector<uint8_t> Finish()
    {
        // The wait ends after 60 seconds, and the check is not fatal, so End and Close still run
        // after a timeout.
        EXPECT_EQ(WaitForSingleObject(done_.event, 60000), WAIT_OBJECT_0) << "the run never finished";
        graph_.End();
        graph_.Close();
        open_ = false;
        EXPECT_EQ(done_.errors, std::vector<int>{});
        // The length is the position the run left in the output file, so it has to be taken before
        // the seek back to the start.
        std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(out_)));
        std::fseek(out_, 0, SEEK_SET);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), out_), bytes.size());
        return bytes;
    }

private:
    test_support::RowGraph graph_;
    Done done_;
    FILE* in_ = std::tmpfile();
    FILE* out_ = std::tmpfile();
    std::vector<int> ids_;
    std::vector<void*> values_;
    int length_ = 0, kind_ = 0, zero_ = 0, rate_ = 44100, interval_ = 1000, version_ = 1, layer_ = 3;
    int bitRate_ = 128000, variable_ = -1, channels_ = 2, bits_ = 16;
    bool open_ = false;
};

// A run that does not start gives an empty result next to the recorded failure, which then also
// fails the callers' check for a least size.
std::vector<uint8_t> DecodeAlone(Kind kind, const std::vector<uint8_t>& stream)
{
    DecodeRun run(kind, stream);
    if (!run.Begin()) {
        ADD_FAILURE() << "the run did not start";
        return {};
    }
    return run.Finish();
}

class ConcurrentDecoders : public ::testing::Test {
protected:
    // The streams are made once for the whole suite. If a tool is missing or a command fails,
    // `streams_` stays null and SetUp skips the test.
    static void SetUpTestSuite()
    {
        using test_support::RunQuietly;
        if (!test_support::HaveTool("sox") || !test_support::HaveTool("lame") || !test_support::HaveTool("ffmpeg"))
            return;
        test_support::TempFolder folder;
        // -aac_pns 0 in the ffmpeg command turns off noise substitution, a tool that has the
        // decoder fill bands with generated noise. Two runs can then be compared byte for byte.
        const std::string wav = folder.File("in.wav"), mp3 = folder.File("in.mp3"), aac = folder.File("in.aac");
        // Long enough that every run decodes many batches while the other one runs.
        if (!RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 15 sine 440 sine 1500 gain -6") ||
            !RunQuietly("lame --quiet -t -m j -b 128 --cbr " + wav + " " + mp3) ||
            !RunQuietly("ffmpeg -v error -i " + wav + " -c:a aac -aac_pns 0 -b:a 128k -f adts " + aac))
            return;
        // The bytes are read into memory because `folder` goes away when this function returns.
        // Index 0 is the MP3 stream and index 1 the AAC stream, as StreamFor expects.
        streams_ = new std::vector<uint8_t>[2]{testsupport::ReadFileBytes(mp3), testsupport::ReadFileBytes(aac)};
    }
    static void TearDownTestSuite()
    {
        delete[] streams_;
        streams_ = nullptr;
    }
    void SetUp() override
    {
        if (!streams_)
            GTEST_SKIP() << "sox, lame and ffmpeg make the streams";
        platform::clock::UseManualClock();
    }
    void TearDown() override { platform::clock::UseRealClock(); }

    static const std::vector<uint8_t>& StreamFor(Kind kind) { return streams_[IsMp3(kind) ? 0 : 1]; }

    static std::vector<uint8_t>* streams_;
};

std::vector<uint8_t>* ConcurrentDecoders::streams_ = nullptr;

// Every pair is first decoded one after the other to get reference outputs, then both graphs run
// at the same time and each must give its reference again.
TEST_F(ConcurrentDecoders, EachGraphDecodesAsItDoesAlone)
{
    struct Case {
        Kind first, second;
    };
    const Case cases[] = {{Kind::kOwnMp3, Kind::kMp3File}, {Kind::kMp3File, Kind::kMp3Import},
                          {Kind::kOwnAac, Kind::kCardAac}};
    for (const Case& c : cases) {
        // The two kinds form one number: the pairs show up as 1, 12 and 34 in a failure message.
        SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
        const std::vector<uint8_t> firstAlone = DecodeAlone(c.first, StreamFor(c.first));
        const std::vector<uint8_t> secondAlone = DecodeAlone(c.second, StreamFor(c.second));
        // Without a least size two empty outputs would count as equal. Fifteen seconds give about
        // 2.6 million bytes of decoded sound, and about 240000 bytes for the import, which keeps
        // MP3 frames.
        ASSERT_GT(firstAlone.size(), 100000u);
        ASSERT_GT(secondAlone.size(), 100000u);
        // A few rounds, so the two streams meet in more than one phase of their decoding.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            DecodeRun first(c.first, StreamFor(c.first));
            DecodeRun second(c.second, StreamFor(c.second));
            // Both runs are started before either is waited for, which is what makes them overlap.
            // The results are kept so that one failed start does not keep the other run from being
            // finished.
            const bool firstStarted = first.Begin();
            const bool secondStarted = second.Begin();
            EXPECT_TRUE(firstStarted && secondStarted);
            // Finish is called only for a run that started, since otherwise nothing would signal
            // its event and the wait would last its full 60 seconds.
            if (firstStarted) {
                EXPECT_TRUE(first.Finish() == firstAlone);
            }
            if (secondStarted) {
                EXPECT_TRUE(second.Finish() == secondAlone);
            }
        }
    }
}

}  // namespace
