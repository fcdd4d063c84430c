// The conversion and import graphs over streams made by sox and lame, judged by ffprobe and ffmpeg:
// WAV -> AAC (150), MP3 -> AAC (50) and MP3 import (110).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "little_endian.h"
#include "platform/win32.h"
#include "stream/engine/stream_engine.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

using test_support::HaveTool;
using test_support::RunQuietly;
using test_support::ToolOutput;

struct Done {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::mutex lock;
    std::vector<int> errors;
    ~Done() { CloseHandle(event); }
    static void Status(int code, const void*, intptr_t user)
    {
        if (code == kAspuStatusFinished)
            SetEvent(reinterpret_cast<Done*>(user)->event);
    }
    static void Error(int code, const char*, intptr_t user)
    {
        auto* self = reinterpret_cast<Done*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->errors.push_back(code);
        SetEvent(self->event);
    }
};

// Runs an engine whose parameters are set until its last unit finishes.
void RunEngine(StreamEngine& engine, Done& done, int count, const int* ids, void** values)
{
    engine.SetStatusCallback(&Done::Status, reinterpret_cast<intptr_t>(&done));
    engine.SetErrCallback(&Done::Error, reinterpret_cast<intptr_t>(&done));
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(engine.SetParam(count, ids, values), 0);
    ASSERT_EQ(engine.Start(), 0);
    WaitForSingleObject(done.event, INFINITE);
    engine.End();
    engine.Close();
}

std::string Probe(const std::string& path, const std::string& entries)
{
    std::string out = ToolOutput("ffprobe -v error -count_packets -show_entries stream=" + entries +
                                 " -of default=noprint_wrappers=1:nokey=1 " + path);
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
        if (!HaveTool("sox") || !HaveTool("ffprobe") || !HaveTool("ffmpeg") || !HaveTool("lame"))
            GTEST_SKIP() << "sox, lame, ffmpeg and ffprobe judge these graphs";
        platform::clock::UseManualClock();
    }
    void TearDown() override { platform::clock::UseRealClock(); }

    test_support::TempFolder folder_;
};

TEST_F(CodingGraphs, WaveToAacGivesAdtsThatFfmpegReads)
{
    struct Case {
        int rate, channels, bitRate;
        std::string expectedRate;
    };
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
        int dataSize = static_cast<int>(data.samples.size() * 2);
        std::fseek(in, -dataSize, SEEK_END);  // sox writes the data chunk last
        int interval = 1000, bitRate = c.bitRate, rate = c.rate, channels = c.channels;
        int frames = -1, answers[4] = {};
        uint8_t contentId[32] = {};
        int idLength = 0;
        const int ids[] = {1300, 1301, 1302, 1303, 1304, 1320, 1321, 1331, 1311, 1312, 1313, 1314, 1315, 1316};
        void* values[] = {in,       out,   &dataSize, &interval,   &bitRate,    &rate,       &channels,
                          &frames, contentId, &idLength, &answers[0], &answers[1], &answers[2], &answers[3]};
        StreamEngine engine(150);
        Done done;
        RunEngine(engine, done, 14, ids, values);
        std::fclose(in);
        std::fclose(out);
        EXPECT_TRUE(done.errors.empty());
        EXPECT_EQ(std::to_string(answers[0]), c.expectedRate);
        EXPECT_EQ(idLength, 32);
        EXPECT_NE(std::memcmp(contentId, std::vector<uint8_t>(16, 0).data(), 16), 0) << "a GUID";
        EXPECT_EQ(Probe(aac, "sample_rate,channels,nb_read_packets"),
                  c.expectedRate + " " + std::to_string(c.channels) + " " + std::to_string(frames));
        EXPECT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + aac + " -f null -"));
        // Every input sample is in a frame: at least the input's length at the output rate.
        const double seconds = double(data.samples.size() / c.channels) / c.rate;
        EXPECT_GE(frames * 1024, static_cast<int>(seconds * std::stoi(c.expectedRate)));
    }
}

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
    EXPECT_EQ(variable, 0);
    EXPECT_EQ(Probe(aac, "sample_rate,channels,nb_read_packets"), "44100 2 " + std::to_string(frames));
    EXPECT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + aac + " -f null -"));
    EXPECT_GE(frames * 1024, 3 * 44100);
}

TEST_F(CodingGraphs, Mp3ImportKeepsTheFramesByteForByte)
{
    for (const std::string options : {"-m j -b 128 --cbr", "-m s -V 4", "-m j -b 64 --resample 22.05"}) {
        SCOPED_TRACE(options);
        const std::string wav = folder_.File("in.wav");
        const std::string mp3 = folder_.File("in.mp3");
        const std::string copy = folder_.File("copy.mp3");
        ASSERT_TRUE(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 2 sine 440 sine 3000 gain -6"));
        ASSERT_TRUE(RunQuietly("lame --quiet " + options + " " + wav + " " + mp3));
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
        EXPECT_EQ(variable, options.find("-V") != std::string::npos ? 1 : 0);
    }
}

}  // namespace
