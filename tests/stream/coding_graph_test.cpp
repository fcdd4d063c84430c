// The conversion and import graphs over streams made by sox and lame, judged by ffprobe and ffmpeg:
// WAV -> AAC (150), MP3 -> AAC (50) and MP3 import (110).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "little_endian.h"
#include "platform/win32.h"
#include "stream/engine/stream_engine.h"
#include "stream/engine/stream_graph.h"
#include "tests/support/row_graph.h"
#include "stream/units/mpeg_frame.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

using test_support::HaveTool;
using test_support::RunQuietly;
using test_support::ToolOutput;

using Done = test_support::RunDone;

// Runs an engine whose parameters are set until its last unit finishes.
void RunEngine(StreamEngine& engine, Done& done, int count, const int* ids, void** values)
{
    // The address of `done` travels to both callbacks as their context value, so `done` has to
    // stay valid until Close has returned.
    engine.SetStatusCallback(&Done::Status, reinterpret_cast<intptr_t>(&done));
    engine.SetErrCallback(&Done::Error, reinterpret_cast<intptr_t>(&done));
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(engine.SetParam(count, ids, values), 0);
    ASSERT_EQ(engine.Start(), 0);
    // The wait has no time limit. Callers read the answers (frame count, rate, content id) out of
    // their own locals, which `values` points to, so they may do so only once this function is
    // through.
    WaitForSingleObject(done.event, INFINITE);
    engine.End();
    engine.Close();
}

std::string Probe(const std::string& path, const std::string& entries)
{
    // -count_packets makes ffprobe read the whole stream to fill nb_read_packets, and the output
    // format prints bare values, one to a line. "44100\n2\n57\n" therefore comes back as "44100 2
    // 57".
    std::string out = ToolOutput("ffprobe -v error -count_packets -show_entries stream=" + entries +
                                 " -of default=noprint_wrappers=1:nokey=1 " + path);
    // Trailing line ends go first, otherwise the loop below would turn them into a trailing space
    // and the callers' string comparisons would fail.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    for (char& c : out)
        if (c == '\n')
            c = ' ';
    return out;
}

class CodingGraphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running and leaves before the manual clock is
        // switched on. TearDown still runs after it, and puts the real clock in place either way.
        if (!HaveTool("sox") || !HaveTool("ffprobe") || !HaveTool("ffmpeg") || !HaveTool("lame"))
            GTEST_SKIP() << "sox, lame, ffmpeg and ffprobe judge these graphs";
        platform::clock::UseManualClock();
    }
    void TearDown() override { platform::clock::UseRealClock(); }

    // Cases within one test reuse the same file names here, so each round overwrites the files of
    // the round before and must have closed them by then.
    test_support::TempFolder folder_;
};

// Each case makes a WAV with sox, runs it through graph 150 and compares what the graph reports
// about its output with what ffprobe counts in the file.
TEST_F(CodingGraphs, WaveToAacGivesAdtsThatFfmpegReads)
{
    struct Case {
        int rate, channels, bitRate;
        std::string expectedRate;
    };
    // The expected output rate is not always the input rate: 32000 goes up to 44100, 48000 stays,
    // and 44100 at 64000 bit/s comes down to 32000. The three cases thus cover conversion in both
    // directions and none at all.
    const Case cases[] = {{32000, 2, 128000, "44100"}, {48000, 1, 96000, "48000"}, {44100, 2, 64000, "32000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string wav = folder_.File("in.wav");
        const std::string aac = folder_.File("out.aac");
        ASSERT_TRUE(RunQuietly("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b 16 " +
                               wav + " synth 1.3 sine 440 sine 1000 gain -6"));
        testsupport::WavData data;
        std::string error;
        ASSERT_TRUE(testsupport::ReadWav(wav, &data, &error)) << error;
        FILE* in = std::fopen(wav.c_str(), "rb");
        FILE* out = std::fopen(aac.c_str(), "wb");
        // `samples` counts the values of all channels, two bytes each. In the first case 1.3 s at
        // 32000 Hz in stereo is 83200 values, or 166400 bytes.
        int dataSize = static_cast<int>(data.samples.size() * 2);
        // The graph gets an open file and a byte count, not a path, so the file must already stand
        // at the first sample; otherwise header bytes would be encoded as sound.
        std::fseek(in, -dataSize, SEEK_END);  // sox writes the data chunk last
        int interval = 1000, bitRate = c.bitRate, rate = c.rate, channels = c.channels;
        // The count starts at -1, which no packet count can equal, so a graph that never reports
        // its frames fails the ffprobe comparison.
        int frames = -1, answers[4] = {};
        uint8_t contentId[32] = {};
        int idLength = 0;
        // Ids and values are parallel lists: values[i] belongs to ids[i], and the count given to
        // RunEngine must match both. Files are passed as the FILE pointer itself, numbers and
        // answers as addresses.
        const int ids[] = {1300, 1301, 1302, 1303, 1304, 1320, 1321, 1331, 1311, 1312, 1313, 1314, 1315, 1316};
        void* values[] = {in,       out,   &dataSize, &interval,   &bitRate,    &rate,       &channels,
                          &frames, contentId, &idLength, &answers[0], &answers[1], &answers[2], &answers[3]};
        StreamEngine engine(150);
        Done done;
        RunEngine(engine, done, 14, ids, values);
        std::fclose(in);
        std::fclose(out);
        EXPECT_TRUE(done.errors.empty());
        // The first answer, id 1313, is the output rate, so it is compared with the expected rate
        // and not with the rate that was passed in.
        EXPECT_EQ(std::to_string(answers[0]), c.expectedRate);
        EXPECT_EQ(idLength, 32);
        // Only the first 16 of the 32 bytes are looked at, and one byte other than zero among them
        // is enough.
        EXPECT_NE(std::memcmp(contentId, std::vector<uint8_t>(16, 0).data(), 16), 0) << "a GUID";
        // The graph's own frame count is part of the expected string, so a frame that is counted
        // but not written, or written but not counted, shows up here.
        EXPECT_EQ(Probe(aac, "sample_rate,channels,nb_read_packets"),
                  c.expectedRate + " " + std::to_string(c.channels) + " " + std::to_string(frames));
        // With -xerror ffmpeg gives up with a failing exit code at an error, and the null output
        // makes it decode everything without keeping a result.
        EXPECT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + aac + " -f null -"));
        // Every input sample is in a frame: at least the input's length at the output rate.
        const double seconds = double(data.samples.size() / c.channels) / c.rate;
        // An AAC frame holds 1024 samples per channel. For the first case 1.3 s at 44100 Hz is
        // about 57330 samples, so 56 frames (57344) are the least that pass.
        EXPECT_GE(frames * 1024, static_cast<int>(seconds * std::stoi(c.expectedRate)));
    }
}

// The MP3 file is handed over whole, from its first byte, and the graph has to find the rate, the
// channels and the kind of bit rate by itself.
TEST_F(CodingGraphs, Mp3ToAacGivesAdtsThatFfmpegReads)
{
    const std::string wav = folder_.File("in.wav");
    const std::string mp3 = folder_.File("in.mp3");
    const std::string aac = folder_.File("out.aac");
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 3 sine 440 sine 1500 gain -6"));
    ASSERT_TRUE(RunQuietly("lame --quiet -m j -b 128 --cbr " + wav + " " + mp3));
    FILE* in = std::fopen(mp3.c_str(), "rb");
    FILE* out = std::fopen(aac.c_str(), "wb");
    std::fseek(in, 0, SEEK_END);
    // The length is that of the whole file. Measuring it leaves the position at the end, so the
    // rewind that follows is needed before the graph reads.
    int length = static_cast<int>(std::ftell(in));
    std::fseek(in, 0, SEEK_SET);
    int bitRate = 128000, frames = -1, answers[4] = {}, variable = -1;
    const int ids[] = {501, 502, 509, 507, 525, 519, 520, 521, 522, 524};
    void* values[] = {in, out, &length, &bitRate, &frames, &answers[0], &answers[1], &answers[2], &answers[3], &variable};
    StreamEngine engine(50);
    Done done;
    RunEngine(engine, done, 10, ids, values);
    std::fclose(in);
    std::fclose(out);
    EXPECT_TRUE(done.errors.empty());
    EXPECT_EQ(answers[0], 44100);
    EXPECT_EQ(answers[2], 2);
    // `variable` starts at -1, so 0 shows that the graph did answer, and that it took lame's --cbr
    // stream for one of constant bit rate.
    EXPECT_EQ(variable, 0);
    EXPECT_EQ(Probe(aac, "sample_rate,channels,nb_read_packets"), "44100 2 " + std::to_string(frames));
    EXPECT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + aac + " -f null -"));
    // Three seconds are 132300 samples per channel, which takes at least 130 frames of 1024.
    EXPECT_GE(frames * 1024, 3 * 44100);
}

TEST_F(CodingGraphs, Mp3ImportKeepsTheFramesByteForByte)
{
    // The options cover constant and variable bit rate, joint and plain stereo, and, with 22.05
    // kHz, an MPEG-2 stream, whose layer III frames hold 576 samples instead of 1152.
    for (const std::string options : {"-m j -b 128 --cbr", "-m s -V 4", "-m j -b 64 --resample 22.05"}) {
        SCOPED_TRACE(options);
        const std::string wav = folder_.File("in.wav");
        const std::string mp3 = folder_.File("in.mp3");
        const std::string copy = folder_.File("copy.mp3");
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 2 sine 440 sine 3000 gain -6"));
        ASSERT_TRUE(RunQuietly("lame --quiet " + options + " " + wav + " " + mp3));
        // The source bytes are kept in memory, both for the length passed to the graph and for the
        // comparison with the copy.
        const auto source = testsupport::ReadFileBytes(mp3);
        FILE* in = std::fopen(mp3.c_str(), "rb");
        FILE* out = std::fopen(copy.c_str(), "wb");
        int length = static_cast<int>(source.size());
        int frames = -1, answers[4] = {}, variable = -1, idLength = 0;
        uint8_t contentId[32] = {};
        const int ids[] = {1101, 1102, 1103, 1105, 1106, 1113, 1107, 1108, 1109, 1110, 1112};
        void* values[] = {in, &length, out, contentId, &idLength, &frames, &answers[0], &answers[1], &answers[2], &answers[3], &variable};
        StreamEngine engine(110);
        Done done;
        RunEngine(engine, done, 11, ids, values);
        std::fclose(in);
        std::fclose(out);
        EXPECT_TRUE(done.errors.empty());
        EXPECT_EQ(idLength, 32);
        const auto copied = testsupport::ReadFileBytes(copy);
        EXPECT_EQ(copied, source) << "lame's frames, the info frame included, pass unchanged";
        EXPECT_GT(frames, 0);
        // Only the second option string contains "-V", so the answer has to be 1 there and 0 for
        // the other two.
        EXPECT_EQ(variable, options.find("-V") != std::string::npos ? 1 : 0);
    }
}

// The frames of an MPEG audio stream, split by their headers (anything before the first header, such as
// a tag, is left out).
std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t>& bytes, int layer)
{
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        MpegFrameHeader h;
        // Without a valid header of the wanted layer the search moves on by a single byte, so it
        // finds its way back after a tag or a frame of another layer, wherever the next header
        // begins.
        if (!ParseMpegFrameHeader(&bytes[at], &h) || h.layer != layer) {
            ++at;
            continue;
        }
        // A last frame cut short is kept with the bytes that are there, so a returned frame can be
        // shorter than its header says.
        const size_t end = std::min(bytes.size(), at + static_cast<size_t>(h.frameLength));
        frames.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
        at = end;
    }
    return frames;
}

// Runs graph 110 over `source`; answers the copied bytes and the frame count the graph reported.
std::vector<uint8_t> Import(test_support::TempFolder& folder, const std::vector<uint8_t>& source, int* frames,
                            std::vector<int>* errors, int* setParam)
{
    const std::string inPath = folder.File("import-in.mp3");
    const std::string outPath = folder.File("import-out.mp3");
    FILE* write = std::fopen(inPath.c_str(), "wb");
    std::fwrite(source.data(), 1, source.size(), write);
    // The file is closed before it is opened again for reading, so that no written byte is still
    // held in the buffer.
    std::fclose(write);
    FILE* in = std::fopen(inPath.c_str(), "rb");
    FILE* out = std::fopen(outPath.c_str(), "wb");
    int length = static_cast<int>(source.size());
    int answers[4] = {}, variable = -1, idLength = 0;
    uint8_t contentId[32] = {};
    *frames = -1;
    const int ids[] = {1101, 1102, 1103, 1105, 1106, 1113, 1107, 1108, 1109, 1110, 1112};
    void* values[] = {in,          &length,     out,         contentId,   &idLength, frames,
                      &answers[0], &answers[1], &answers[2], &answers[3], &variable};
    StreamEngine engine(110);
    Done done;
    engine.SetStatusCallback(&Done::Status, reinterpret_cast<intptr_t>(&done));
    engine.SetErrCallback(&Done::Error, reinterpret_cast<intptr_t>(&done));
    // This function returns a value, and GoogleTest's fatal assertions work only in functions that
    // return void, hence EXPECT here.
    EXPECT_EQ(engine.Open(), 0);
    *setParam = engine.SetParam(11, ids, values);
    // A refusal by SetParam is a legitimate result here, unlike in RunEngine. The engine is then
    // not started, and the wait, which has no time limit, must be left out; Close and the file
    // clean-up still run.
    if (*setParam == 0) {
        EXPECT_EQ(engine.Start(), 0);
        WaitForSingleObject(done.event, INFINITE);
        engine.End();
    }
    engine.Close();
    std::fclose(in);
    // Closing writes out what is still buffered, so this has to come before the output is read
    // back.
    std::fclose(out);
    *errors = done.errors;
    return testsupport::ReadFileBytes(outPath);
}

// The three parts below share the same frames, split once from a layer III and a layer II stream
// of the same sound, and differ only in how the input is put together from them.
TEST_F(CodingGraphs, Mp3ImportRefusesLayerTwoAndPadsACutLastFrame)
{
    const std::string wav = folder_.File("in.wav");
    const std::string mp3 = folder_.File("in.mp3");
    const std::string mp2 = folder_.File("in.mp2");
    ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 1 sine 440 sine 3000 gain -6"));
    // -t leaves out lame's info frame, so the stream starts directly with frames of sound.
    ASSERT_TRUE(RunQuietly("lame --quiet -m j -b 128 --cbr -t " + wav + " " + mp3));
    ASSERT_TRUE(RunQuietly("ffmpeg -v error -i " + wav + " -c:a mp2 -b:a 128k " + mp2));
    const auto layer3 = testsupport::ReadFileBytes(mp3);
    const auto layer2 = testsupport::ReadFileBytes(mp2);
    const auto frames3 = SplitFrames(layer3, 3);
    const auto frames2 = SplitFrames(layer2, 2);
    // One second at 44100 Hz makes about 38 frames of 1152 samples. The lower limits also guard
    // the fixed positions used below, 15 in the layer III list and 5 in the layer II list.
    ASSERT_GT(frames3.size(), 30u);
    ASSERT_GT(frames2.size(), 10u);
    int frames = 0, setParam = 0;
    std::vector<int> errors;

    {
        SCOPED_TRACE("a layer II stream");
        const auto copied = Import(folder_, layer2, &frames, &errors, &setParam);
        EXPECT_TRUE(setParam != 0 || !errors.empty()) << "refused by the probe or by the units";
        EXPECT_LT(copied.size(), frames2[0].size()) << "no layer II frame reaches the file";
    }
    {
        SCOPED_TRACE("a layer II frame among layer III frames");
        std::vector<uint8_t> mixed;
        for (size_t i = 0; i < frames3.size(); ++i) {
            // The foreign frame lands between layer III frames 14 and 15, with whole frames on
            // both sides.
            if (i == 15)
                mixed.insert(mixed.end(), frames2[5].begin(), frames2[5].end());
            mixed.insert(mixed.end(), frames3[i].begin(), frames3[i].end());
        }
        const auto copied = Import(folder_, mixed, &frames, &errors, &setParam);
        ASSERT_EQ(setParam, 0);
        EXPECT_TRUE(errors.empty());
        const auto out = SplitFrames(copied, 3);
        EXPECT_EQ(std::search(copied.begin(), copied.end(), frames2[5].begin(), frames2[5].end()), copied.end())
            << "the layer II frame is skipped";
        EXPECT_EQ(frames, static_cast<int>(out.size()));
        // What passes is the layer III frames unchanged, in order; at most the frame before the foreign one
        // is lost with it (a frame passes only once the next header is valid).
        size_t next = 0;
        for (const auto& frame : out) {
            // `next` walks through the source frames only forwards. If frame 14 is lost, it stands
            // at 14 after frame 13 was matched, passes over it and matches 15; a changed or
            // reordered frame would run it to the end and fail the assertion.
            while (next < frames3.size() && frames3[next] != frame)
                ++next;
            ASSERT_LT(next, frames3.size()) << "a frame that is not one of the source's";
            ++next;
        }
        EXPECT_GE(out.size() + 1, frames3.size());
    }
    {
        SCOPED_TRACE("a last frame cut short");
        std::vector<uint8_t> cut;
        for (const auto& frame : frames3)
            cut.insert(cut.end(), frame.begin(), frame.end());
        const size_t lastLength = frames3.back().size();
        // 100 bytes of the last frame stay. At 128 kbit/s and 44100 Hz a frame is 417 or 418 bytes
        // long, so its header is whole but more than 300 bytes are missing.
        cut.resize(cut.size() - lastLength + 100);
        const auto copied = Import(folder_, cut, &frames, &errors, &setParam);
        ASSERT_EQ(setParam, 0);
        EXPECT_TRUE(errors.empty());
        // cut.size() - 100 is the length of the whole frames before the last one. The check is
        // fatal because the two comparisons below index `copied` up to cut.size().
        ASSERT_EQ(copied.size(), cut.size() - 100 + lastLength) << "the last frame is padded to its length";
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), copied.begin()));
        EXPECT_TRUE(std::all_of(copied.begin() + static_cast<long>(cut.size()), copied.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(frames, static_cast<int>(frames3.size()));
    }
}

}  // namespace

namespace {

// WAV reader -> AAC encoder -> file writer, with no rate converter between them.
constexpr GraphTemplateRow kEncoderChainRows[] = {
    {kAspuWaveReader, {0}, {1}}, {kAspuZovEncoder, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};

// The rows are run directly as a graph, so the samples reach the encoder at their own rate and the
// frame count depends on the encoder alone.
TEST(EncoderUnit, FrameCountsFollowTheBlocksOfInputAcrossBatches)
{
    // Blocks of 1024 stereo samples: the encoder works in batches of 64 and drops the frames of the two
    // silent blocks that flush it, so every started block of input gives one frame.
    const struct {
        double blocks;
        int frames;
    } cases[] = {{100, 100}, {64, 64}, {128, 128}, {100.5, 101}, {0.25, 1}};
    // 64 and 128 blocks end exactly on a batch, 100 leaves a batch of 36, and 100.5 and 0.25 end
    // inside a block, which still has to give a frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        // A block is 1024 stereo samples of 4 bytes, 4096 bytes in all. 0.25 blocks are thus 1024
        // bytes, or 256 stereo samples.
        const size_t bytes = static_cast<size_t>(c.blocks * 4096);
        std::vector<uint8_t> pcm(bytes);
        // `i` counts bytes, two per sample, and the low byte is stored first, as 16-bit WAV data
        // has it.
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            const auto v = static_cast<int16_t>(6000 * std::sin(double(i) * 0.01));
            pcm[i] = static_cast<uint8_t>(v & 0xFF);
            pcm[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
        FILE* in = std::tmpfile();
        FILE* out = std::tmpfile();
        std::fwrite(pcm.data(), 1, pcm.size(), in);
        // The same stream is written and then read, and C requires a repositioning between the
        // two; it also puts the reader at the first sample.
        std::fseek(in, 0, SEEK_SET);
        int dataSize = static_cast<int>(bytes), interval = 1000, rate = 44100, channels = 2, bitRate = 128000;
        int frames = -1;
        // 33000 to 33002 carry the input file, its size and the interval, 25000 to 25011 the rate,
        // channels, bit rate and frame count, and 7000 the output file.
        const int ids[] = {33000, 33001, 33002, 25000, 25002, 25006, 25011, 7000};
        void* values[] = {in, &dataSize, &interval, &rate, &channels, &bitRate, &frames, out};
        Done done;
        test_support::RowGraph graph(kEncoderChainRows);
        ASSERT_TRUE(graph.Run(&Done::Status, &Done::Error, reinterpret_cast<intptr_t>(&done), done.event, 8, ids, values));
        EXPECT_TRUE(done.errors.empty());
        EXPECT_EQ(frames, c.frames);
        // The file holds as many ADTS frames, each whole.
        const long size = std::ftell(out);
        std::vector<uint8_t> adts(static_cast<size_t>(size));
        std::fseek(out, 0, SEEK_SET);
        ASSERT_EQ(std::fread(adts.data(), 1, adts.size(), out), adts.size());
        int counted = 0;
        size_t at = 0;
        // An ADTS header takes at least 7 bytes and begins with twelve one bits: a byte of 0xFF
        // and the upper half of the next.
        while (at + 7 <= adts.size() && adts[at] == 0xFF && (adts[at + 1] & 0xF0) == 0xF0) {
            // The 13-bit frame length, header included, is spread over three bytes: 2 bits, 8 bits
            // and 3 bits. With 0 in the low bits of the first, 0x2E in the second and 0x7F in the
            // third it is 46 * 8 + 3 = 371.
            at += ((adts[at + 3] & 3u) << 11) | (size_t(adts[at + 4]) << 3) | (adts[at + 5] >> 5);
            ++counted;
        }
        // A cut last frame would carry `at` past the end, and stray bytes would stop it short, so
        // only a file made of whole frames ends exactly here.
        EXPECT_EQ(at, adts.size());
        EXPECT_EQ(counted, c.frames);
        std::fclose(in);
        std::fclose(out);
    }
}

}  // namespace
