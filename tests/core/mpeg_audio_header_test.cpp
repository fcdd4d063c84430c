// The MPEG audio frame-header parser: fixed headers, and frame sizes against ffprobe on files made by lame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/mpeg_audio_header.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// `versionIn` is what the version variable holds before the call and `versionOut` what it must
// hold after it, so a row can tell a value the parser set from one it left alone. `length` is
// checked for refused headers too.
struct HeaderCase {
    const char* name;
    uint8_t header[4];
    int32_t versionIn;
    bool usable;
    int32_t length;
    int32_t versionOut;
};

class MpegAudioHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MpegAudioHeaderTest, GivesTheFrameLengthAndVersion)
{
    const HeaderCase& c = GetParam();
    int32_t version = c.versionIn;
    // No row expects 12345, so a parser that leaves the length unwritten fails the row, whether
    // the header is usable or not.
    int32_t length = 12345;
    EXPECT_EQ(zov::ParseMpegAudioHeader(&version, c.header, &length), c.usable);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(version, c.versionOut);
}

// Layer 3 at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417.9, cut to 417, and the
// padding bit in 0x92 adds one byte. MPEG-2 Layer 3 uses 72: 72 * 80000 / 22050 gives 261. Layer 1
// counts in slots of four bytes: 12 * 448000 / 32000 = 168, plus one for padding, times 4 is 676.
// A bad sync, layer or sampling rate gives length -1, an unusable bit rate gives 0. Just the Layer
// 3 rows fill in a version, and only where it came in as 0.
INSTANTIATE_TEST_SUITE_P(
    Headers, MpegAudioHeaderTest,
    ::testing::Values(
        HeaderCase{"Mpeg1Layer3At128k44100", {0xFF, 0xFB, 0x90, 0x00}, 0, true, 417, 1},
        HeaderCase{"Mpeg1Layer3Padded", {0xFF, 0xFB, 0x92, 0x00}, 0, true, 418, 1},
        HeaderCase{"Mpeg2Layer3At80k22050", {0xFF, 0xF3, 0x90, 0x00}, 0, true, 261, 2},
        HeaderCase{"VersionGivenIsKept", {0xFF, 0xF3, 0x90, 0x00}, 1, true, 261, 1},
        HeaderCase{"Mpeg1Layer2At384k32000", {0xFF, 0xFD, 0xE8, 0x00}, 0, true, 1728, 0},
        HeaderCase{"Mpeg1Layer1At448k32000Padded", {0xFF, 0xFF, 0xEA, 0x00}, 0, true, 676, 0},
        HeaderCase{"Mpeg2Layer1At256k16000", {0xFF, 0xF7, 0xE8, 0x00}, 0, true, 768, 0},
        HeaderCase{"NoSync", {0xFE, 0xFB, 0x90, 0x00}, 0, false, -1, 0},
        HeaderCase{"MpegTwoAndAHalfSync", {0xFF, 0xE3, 0x90, 0x00}, 0, false, -1, 0},
        HeaderCase{"ReservedLayer", {0xFF, 0xF9, 0x90, 0x00}, 0, false, -1, 0},
        HeaderCase{"ReservedSamplingRate", {0xFF, 0xFB, 0x9C, 0x00}, 0, false, -1, 0},
        HeaderCase{"FreeFormatPaddedIsNotAFrame", {0xFF, 0xFB, 0x02, 0x00}, 0, false, 0, 1},
        HeaderCase{"ForbiddenBitRate", {0xFF, 0xFF, 0xF2, 0x00}, 0, false, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// ---- Agreement with ffprobe on lame's output ----

extern "C" char** environ;

// The exit code stays -1 when the pipe or the spawn fails or the tool dies by a signal, so
// comparing it with 0 covers those cases as well.
struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output
};

// Runs an outside tool without a shell and collects its standard output.
ToolResult RunTool(const std::vector<std::string>& arguments)
{
    ToolResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end. Standard error is not redirected,
    // so a tool's complaints appear in the test's own output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // The pointers borrow the strings of `arguments`, which outlive the spawn call.
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument array of a spawned program has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading; while it stays open, `read` never
    // reports the end of the output and the loop below would hang.
    close(fds[1]);
    char buffer[4096];
    // The output is drained before the wait. A tool that fills the pipe would otherwise block on
    // its write while the parent blocks in `waitpid`.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // A process id exists to wait for only if the spawn succeeded, so `spawned` is tested first.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frame sizes found by walking the file from its first frame header with the parser.
std::vector<int32_t> WalkFrames(const std::vector<uint8_t>& bytes)
{
    size_t p = 0;
    // An ID3v2 tag has a ten-byte header whose last four bytes hold the size of the rest, seven
    // bits in each. Size bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so the first frame is looked
    // for at 267. The length test keeps the reads of bytes 6 to 9 inside the file.
    if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
        p = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
    std::vector<int32_t> sizes;
    // A header needs four bytes. The last frame's length may carry `p` to or past the end of the
    // file, which ends the walk.
    while (p + 4 <= bytes.size()) {
        // The version starts at 0 for each frame so that it is taken from that frame's header and
        // not carried over from the one before.
        int32_t version = 0, length = 0;
        // The walk stops at the first bytes that are no frame header and does not search for a
        // later one, so a single wrong length shows up as a short list.
        if (!zov::ParseMpegAudioHeader(&version, &bytes[p], &length))
            break;
        sizes.push_back(length);
        p += static_cast<size_t>(length);
    }
    return sizes;
}

std::vector<int32_t> FfprobePacketSizes(const std::filesystem::path& path)
{
    // These options make ffprobe print the size of each packet of the first audio stream on a line
    // of its own, with no section name in front. The exit code is not checked: a failed run gives
    // an empty or short list, which the comparison in the test then catches.
    const auto result = RunTool(
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=size", "-of", "csv=p=0",
         path.string()});
    std::vector<int32_t> sizes;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            sizes.push_back(std::stoi(line));
    return sizes;
}

// `sampleRate` and `channels` describe the WAVE file sox makes; `lameArguments` go in front of the
// two file names on lame's command line.
struct Encoding {
    const char* name;
    std::vector<std::string> lameArguments;
    int sampleRate;
    int channels;
};

class LameAgreementTest : public ::testing::TestWithParam<Encoding> {
protected:
    void SetUp() override
    {
        // The process id keeps runs of other build trees at the same time apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("core_mpeg_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_P(LameAgreementTest, FrameSizesMatchFfprobePackets)
{
    const Encoding& e = GetParam();
    const auto wav = dir_ / "tone.wav";
    const auto mp3 = dir_ / "tone.mp3";
    // Sox makes 1.5 seconds of sound without an input file. The assertion stops the test here if
    // sox is absent, since lame would have nothing to read.
    ASSERT_EQ(RunTool({"sox", "-n", "-r", std::to_string(e.sampleRate), "-c",
                                        std::to_string(e.channels), "-b", "16", wav.string(), "synth", "1.5",
                                        "sine", "440", "sine", "3000"})
                  .exitCode,
              0);
    std::vector<std::string> lame = {"lame", "--quiet", "-t"};  // -t: no tag frame ahead of the audio
    lame.insert(lame.end(), e.lameArguments.begin(), e.lameArguments.end());
    lame.push_back(wav.string());
    lame.push_back(mp3.string());
    ASSERT_EQ(RunTool(lame).exitCode, 0);

    const std::vector<int32_t> ours = WalkFrames(ReadFile(mp3));
    const std::vector<int32_t> theirs = FfprobePacketSizes(mp3);
    // Two empty lists would compare equal, so a minimum is asked for first. 1.5 seconds are about
    // 57 frames of 1152 samples at 44100 Hz and about 41 frames of 576 samples at 16000 Hz, well
    // above ten.
    ASSERT_GT(ours.size(), 10u);
    EXPECT_EQ(ours, theirs);
}

// The rows cover the three sampling rates of MPEG-1 and the three of MPEG-2, at constant and
// variable bit rate. In the variable rows the frame size can change from frame to frame, so every
// header has to be read correctly for the walk to stay in step.
INSTANTIATE_TEST_SUITE_P(
    Lame, LameAgreementTest,
    ::testing::Values(Encoding{"Mpeg1Stereo128k", {"-b", "128", "-m", "s"}, 44100, 2},
                      Encoding{"Mpeg1Joint320k48000", {"-b", "320", "-m", "j"}, 48000, 2},
                      Encoding{"Mpeg1Mono32000", {"-b", "64", "-m", "m"}, 32000, 1},
                      Encoding{"Mpeg1Vbr", {"-V", "2"}, 44100, 2},
                      Encoding{"Mpeg2Joint22050", {"-b", "64", "-m", "j"}, 22050, 2},
                      Encoding{"Mpeg2Mono16000", {"-b", "32", "-m", "m", "--resample", "16"}, 16000, 1},
                      Encoding{"Mpeg2Vbr24000", {"-V", "5"}, 24000, 2}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.name; });

}  // namespace
