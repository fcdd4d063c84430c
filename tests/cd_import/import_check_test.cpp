// The MP3 and WAVE import checks over one table of files: encoder output of lame, ffmpeg and sox for the
// accepted and refused formats, and byte-built files for the limits and the damaged cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/cd/import_check/import_messages.h"
#include "app/cd/import_check/mp3_check.h"
#include "app/cd/import_check/wave_check.h"
#include "tests/cd_import/audio_fixtures.h"
#include "tests/support/outside_tool.h"

namespace cd_import_test {
namespace {

using cd_import::Mp3Mode;

// A Layer III frame header: version bits 3 MPEG-1, 2 MPEG-2, 0 MPEG 2.5; channel mode 3 is mono.
std::vector<uint8_t> FrameHeader(int version, int bitRateIndex, int samplingIndex, int channelMode, int layer = 1)
{
    // The sync bits fill the first byte and the top three bits of the second. Layer value 1 stands
    // for Layer III, and the lowest bit set means no checksum follows. FrameHeader(3, 9, 0, 1)
    // gives 0xFF 0xFB 0x90 0x40: MPEG-1, 128 kbit/s, 44100 Hz, joint stereo.
    return {0xFF, static_cast<uint8_t>(0xE0 | (version << 3) | (layer << 1) | 1),
            static_cast<uint8_t>((bitRateIndex << 4) | (samplingIndex << 2)), static_cast<uint8_t>(channelMode << 6)};
}

// A frame header followed by zeros up to `size` bytes; large sizes stay sparse on disk.
std::string FramesFile(const std::string& name, const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& header,
                       uint64_t size)
{
    std::vector<uint8_t> bytes = prefix;
    bytes.insert(bytes.end(), header.begin(), header.end());
    // At least 2048 bytes are really written, so a small `size` still leaves data behind the
    // header.
    bytes.resize(std::max<size_t>(bytes.size(), 2048));
    const std::string path = WriteFixture(name, bytes);
    // `size` is the length of the whole file, prefix included. Extending the file here spares the
    // test from holding the 24 MB of the playing time rows in memory.
    std::filesystem::resize_file(path, std::max<uint64_t>(size, bytes.size()));
    return path;
}

// RIFF numbers are little-endian: 0x12345678 becomes 78 56 34 12.
std::vector<uint8_t> Le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Adds the characters without a closing zero, as the four-character chunk ids need.
void Append(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A WAVE file of the given format fields and chunks, built byte by byte; `dataSize` is what the data
// chunk's header claims (the file holds at most 64 bytes of it).
std::string WaveFile(const std::string& name, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                     uint32_t dataSize, bool oddChunkFirst = false, bool withData = true)
{
    // The body is built first because the RIFF header in front needs its length, counted from
    // "WAVE" on.
    std::vector<uint8_t> body;
    Append(body, "WAVE");
    // The chunk size stays 5 although six bytes follow: RIFF pads odd chunks to an even length
    // without counting the pad. A reader that forgets this looks for "fmt " one byte too early.
    if (oddChunkFirst) {
        Append(body, "LIST");
        Append(body, Le32(5));
        Append(body, "INFOx");
        body.push_back(0);  // pad byte of the odd chunk
    }
    Append(body, "fmt ");
    Append(body, Le32(16));
    // Bytes per sample frame: 2 channels of 16 bits give 4, and at 44100 Hz the byte rate below is
    // 176400.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    // Only the low byte of the channel count is written, as with the alignment and the bits below,
    // so these three must stay under 256.
    Append(body, std::vector<uint8_t>{static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(channels), 0});
    Append(body, Le32(rate));
    Append(body, Le32(rate * align));
    Append(body, std::vector<uint8_t>{static_cast<uint8_t>(align), 0, static_cast<uint8_t>(bits), 0});
    if (withData) {
        Append(body, "data");
        Append(body, Le32(dataSize));
        body.resize(body.size() + std::min<uint32_t>(dataSize, 64));
    }
    std::vector<uint8_t> file;
    Append(file, "RIFF");
    // Counts the bytes really present, not the claimed `dataSize`, so in the long playing time
    // rows the data chunk claims far more than the RIFF size.
    Append(file, Le32(static_cast<uint32_t>(body.size())));
    Append(file, body);
    return WriteFixture(name, file);
}

// Selects which of the two checks a table row runs.
enum class Check { kMp3, kWave };

// Refused rows leave the last three members at 0; they are compared only when the file is
// accepted.
struct Expect {
    int result;
    int code;  // what the code holds afterwards (the WAVE check leaves it at the caller's -1 on success)
    int samplingRate = 0;
    int bits = 0;
    uint16_t channels = 0;
};

// `make` is a function so that a file is built when its case runs, not while the static table is
// set up, and not at all when the case is skipped. `mode` matters to the MP3 check only; WAVE rows
// just fill it in.
struct Case {
    const char* name;
    std::function<std::string()> make;
    Check check;
    Mp3Mode mode;
    Expect expect;
};

// The input is an absolute path, while the output name is relative because Make() runs in the
// fixture folder. Two rows may use the same name, as "lsf.mp3" does; the file is then simply made
// again.
std::string Lame(const std::string& name, const std::string& options)
{
    Make("lame --quiet " + options + " '" + ToneWave() + "' " + name);
    return FixturePath(name);
}

// -y lets ffmpeg overwrite an existing file instead of asking.
std::string Ffmpeg(const std::string& name, const std::string& options)
{
    Make("ffmpeg -v error -y -i '" + ToneWave() + "' " + options + " " + name);
    return FixturePath(name);
}

// The options stand between input and output, where sox applies them to the output file.
std::string Sox(const std::string& name, const std::string& options)
{
    Make("sox '" + ToneWave() + "' " + options + " " + name);
    return FixturePath(name);
}

const Mp3Mode kBoth = Mp3Mode::kMpeg1AndMpeg2;
const Mp3Mode kMpeg1 = Mp3Mode::kMpeg1Only;
constexpr int kRej = cd_import::kRejected;
constexpr int kAcc = cd_import::kAccepted;
constexpr int kVer = cd_import::kMpegVersionRefused;

// 32 kbit/s MPEG-1 is 4000 bytes a second.
constexpr uint64_t kBytesPer32k = 4000;

// Code 101 goes with acceptance as well as with several refusals, so result and code are both
// needed. At 4000 bytes a second, 5999 * 4000 + 3999 = 23,999,999 bytes are still 5999 whole
// seconds and pass; one byte more makes 6000 and is refused with 104. The WAVE rows do the same at
// 32000 * 4 = 128000 bytes a second, where 767,999,999 bytes pass. In the built headers, bit rate
// index 0 means free format and sampling index 3 is reserved. MPEG 2.5 is refused in both modes,
// MPEG-2 only in the MPEG-1 mode.
const Case kCases[] = {
    {"mpeg1_192k_accepted", [] { return Lame("cbr192.mp3", "-b 192"); }, Check::kMp3, kBoth, {kAcc, 101, 44100, 192, 2}},
    {"mpeg1_224k_refused", [] { return Lame("cbr224.mp3", "-b 224"); }, Check::kMp3, kBoth, {kRej, 101}},
    {"mpeg1_320k_refused", [] { return Lame("cbr320.mp3", "-b 320"); }, Check::kMp3, kBoth, {kRej, 101}},
    {"mono_refused", [] { return Lame("mono.mp3", "-m m -b 128"); }, Check::kMp3, kBoth, {kRej, 103}},
    {"joint_stereo_two_channels", [] { return Lame("joint.mp3", "-m j -b 128"); }, Check::kMp3, kBoth,
     {kAcc, 101, 44100, 128, 2}},
    {"dual_channel_accepted", [] { return FramesFile("dual.mp3", {}, FrameHeader(3, 9, 1, 2), 8000); }, Check::kMp3,
     kBoth, {kAcc, 101, 48000, 128, 2}},
    {"mpeg1_32k_rate", [] { return Lame("r32.mp3", "-b 128 --resample 32"); }, Check::kMp3, kMpeg1,
     {kAcc, 101, 32000, 128, 2}},
    {"mpeg2_in_mpeg1_mode", [] { return Lame("lsf.mp3", "-b 64 --resample 22.05"); }, Check::kMp3, kMpeg1,
     {kVer, 101}},
    {"mpeg2_in_both_mode", [] { return Lame("lsf.mp3", "-b 64 --resample 22.05"); }, Check::kMp3, kBoth,
     {kAcc, 101, 22050, 64, 2}},
    {"mpeg2_24k_rate", [] { return Lame("lsf24.mp3", "-b 32 --resample 24"); }, Check::kMp3, kBoth,
     {kAcc, 101, 24000, 32, 2}},
    {"mpeg2_8k_refused", [] { return FramesFile("lsf8k.mp3", {}, FrameHeader(2, 1, 0, 0), 8000); }, Check::kMp3,
     kBoth, {kRej, 101}},
    {"mpeg2_160k_accepted", [] { return FramesFile("lsf160.mp3", {}, FrameHeader(2, 14, 2, 1), 8000); },
     Check::kMp3, kBoth, {kAcc, 101, 16000, 160, 2}},
    {"mpeg25_in_mpeg1_mode", [] { return Lame("m25.mp3", "-b 32 --resample 8"); }, Check::kMp3, kMpeg1, {kVer, 101}},
    {"mpeg25_in_both_mode", [] { return Lame("m25.mp3", "-b 32 --resample 8"); }, Check::kMp3, kBoth, {kVer, 101}},
    {"free_format_refused", [] { return FramesFile("free.mp3", {}, FrameHeader(3, 0, 0, 0), 8000); }, Check::kMp3,
     kBoth, {kRej, 101}},
    {"layer2_refused", [] { return Ffmpeg("layer2.mp3", "-c:a mp2 -b:a 192k -f mp2"); }, Check::kMp3, kBoth,
     {kRej, 101}},
    {"reserved_rate_refused", [] { return FramesFile("rate3.mp3", {}, FrameHeader(3, 9, 3, 0), 8000); },
     Check::kMp3, kBoth, {kRej, 102}},
    {"playing_time_5999s",
     [] { return FramesFile("t5999.mp3", {}, FrameHeader(3, 1, 0, 0), 5999 * kBytesPer32k + kBytesPer32k - 1); },
     Check::kMp3, kBoth, {kAcc, 101, 44100, 32, 2}},
    {"playing_time_6000s", [] { return FramesFile("t6000.mp3", {}, FrameHeader(3, 1, 0, 0), 6000 * kBytesPer32k); },
     Check::kMp3, kBoth, {kRej, 104}},
    {"tag_of_4096_bytes", [] {
         // 4096 is stored as 0, 0, 0x20, 0. Read as plain bytes that would be 8192, and the frame
         // header at offset 4106 would be missed.
         auto tag = Id3v2Header(3, 0, 4096);
         tag.resize(10 + 4096, 0);
         return FramesFile("tagged.mp3", tag, FrameHeader(3, 9, 0, 1), 10000);
     }, Check::kMp3, kBoth, {kAcc, 101, 44100, 128, 2}},
    {"riff_wrapped", [] {
         // The MP3 has to exist first: ffmpeg then copies its frames unchanged into a WAVE file,
         // which keeps an .mp3 name.
         Lame("plain.mp3", "-b 128");
         Make("ffmpeg -v error -y -i plain.mp3 -c:a copy -f wav riff.mp3");
         return FixturePath("riff.mp3");
     }, Check::kMp3, kBoth, {kAcc, 101, 44100, 128, 2}},
    {"under_1024_bytes_behind_tag", [] {
         // The file has 1026 bytes, but only 1000 lie behind the 26-byte tag. It is refused
         // despite its valid frame header, so the minimum applies to what follows the tag.
         auto bytes = Id3v2Header(3, 0, 16);
         bytes.resize(26, 0);
         Append(bytes, FrameHeader(3, 9, 0, 1));
         bytes.resize(26 + 1000, 0);
         return WriteFixture("short.mp3", bytes);
     }, Check::kMp3, kBoth, {kRej, 101}},
    {"three_bytes", [] { return WriteFixture("tiny.mp3", {0xFF, 0xFB, 0x90}); }, Check::kMp3, kBoth, {kRej, 101}},
    {"no_frame_sync", [] { return WriteFixture("nosync.mp3", std::vector<uint8_t>(4000, 0x41)); }, Check::kMp3,
     kBoth, {kRej, 101}},
    {"riff_without_data_chunk", [] { return WaveFile("riffnodata.mp3", 0x55, 2, 44100, 0, 0, false, false); },
     Check::kMp3, kBoth, {kRej, 101}},
    {"missing_mp3", [] { return FixturePath("absent.mp3"); }, Check::kMp3, kBoth, {kRej, 105}},

    {"wave_16bit_stereo_44k", [] { return ToneWave(); }, Check::kWave, kBoth, {kAcc, -1, 44100, 16, 2}},
    {"wave_48k", [] { return Sox("w48.wav", "-r 48000"); }, Check::kWave, kBoth, {kAcc, -1, 48000, 16, 2}},
    {"wave_32k", [] { return Sox("w32.wav", "-r 32000"); }, Check::kWave, kBoth, {kAcc, -1, 32000, 16, 2}},
    {"wave_8bit", [] { return Sox("w8.wav", "-b 8"); }, Check::kWave, kBoth, {kRej, 202}},
    {"wave_22k", [] { return Sox("w22.wav", "-r 22050"); }, Check::kWave, kBoth, {kRej, 203}},
    {"wave_mono", [] { return Sox("wmono.wav", "-c 1"); }, Check::kWave, kBoth, {kRej, 201}},
    {"wave_adpcm", [] { return Sox("wadpcm.wav", "-e ima-adpcm"); }, Check::kWave, kBoth, {kRej, 200}},
    {"wave_extensible", [] { return Ffmpeg("wext.wav", "-c:a pcm_s24le"); }, Check::kWave, kBoth, {kRej, 200}},
    {"wave_odd_chunk_before_format", [] { return WaveFile("wodd.wav", 1, 2, 44100, 16, 64, true); }, Check::kWave,
     kBoth, {kAcc, -1, 44100, 16, 2}},
    {"wave_without_data", [] { return WaveFile("wnodata.wav", 1, 2, 44100, 16, 0, false, false); }, Check::kWave,
     kBoth, {kRej, 204}},
    {"wave_5999s", [] { return WaveFile("w5999.wav", 1, 2, 32000, 16, 5999u * 128000u + 127999u); }, Check::kWave,
     kBoth, {kAcc, -1, 32000, 16, 2}},
    {"wave_6000s", [] { return WaveFile("w6000.wav", 1, 2, 32000, 16, 6000u * 128000u); }, Check::kWave, kBoth,
     {kRej, 205}},
    {"not_riff", [] { return Lame("notriff.mp3", "-b 128"); }, Check::kWave, kBoth, {kRej, 204}},
    {"missing_wave", [] { return FixturePath("absent.wav"); }, Check::kWave, kBoth, {kRej, 206}},
};

// Adds no state of its own; each row of kCases becomes one test.
class ImportCheckTable : public ::testing::TestWithParam<Case> {};

TEST_P(ImportCheckTable, GivesTheResultAndFacts)
{
    // One missing tool skips every row, also those built byte by byte, before any file is made.
    for (const char* tool : {"lame", "sox", "ffmpeg"}) {
        if (!test_support::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    }
    const Case& c = GetParam();
    const std::string path = c.make();
    ConvertFileInfo info;
    // -1 is a code neither check is expected to set, so the accepted WAVE rows can show that the
    // code was left alone.
    int code = -1;
    const int result = c.check == Check::kMp3 ? cd_import::CheckMp3File(path.c_str(), c.mode, &code, &info)
                                              : cd_import::CheckWaveFile(path.c_str(), &code, &info);
    EXPECT_EQ(result, c.expect.result);
    EXPECT_EQ(code, c.expect.code);
    if (result == cd_import::kAccepted) {
        EXPECT_EQ(info.samplingRate, c.expect.samplingRate);
        EXPECT_EQ(info.bits, c.expect.bits);
        EXPECT_EQ(info.channels, c.expect.channels);
        // The exact length depends on the encoder, so only a value above 0 is asked for here; the
        // next test pins the count down.
        EXPECT_GT(info.audioDataBytes, 0u);
    }
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ImportCheckTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The audio data counts from the first frame header: behind a tag or a RIFF wrapper's chunk header.
TEST(ImportCheck, AudioBytesCountFromTheFirstFrame)
{
    if (!test_support::HaveTool("lame") || !test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "lame or ffmpeg is not installed";
    // -t keeps lame from writing its info frame, so the file begins with audio and its whole size
    // is the expected count.
    const std::string plain = Lame("count.mp3", "-b 128 -t");
    const uint64_t plainSize = std::filesystem::file_size(plain);

    auto tagged = Id3v2Header(3, 0, 4096);
    // 10 header bytes and a body of 4096. The tagged file is 4106 bytes longer than the plain one,
    // yet the same count is expected.
    tagged.resize(4106, 0);
    Append(tagged, ReadBytes(plain));
    const std::string taggedPath = WriteFixture("count-tagged.mp3", tagged);

    Make("ffmpeg -v error -y -i count.mp3 -c:a copy -f wav count-riff.mp3");
    const std::vector<uint8_t> riff = ReadBytes(FixturePath("count-riff.mp3"));
    // ReadBytes gives an empty vector for a missing file, so this also catches a failed ffmpeg
    // run.
    ASSERT_GT(riff.size(), 64u);

    int code = 0;
    ConvertFileInfo info;
    ASSERT_EQ(cd_import::CheckMp3File(plain.c_str(), Mp3Mode::kMpeg1Only, &code, &info), 1);
    EXPECT_EQ(info.audioDataBytes, plainSize);
    ASSERT_EQ(cd_import::CheckMp3File(taggedPath.c_str(), Mp3Mode::kMpeg1Only, &code, &info), 1);
    EXPECT_EQ(info.audioDataBytes, plainSize);
    ASSERT_EQ(cd_import::CheckMp3File(FixturePath("count-riff.mp3").c_str(), Mp3Mode::kMpeg1Only, &code, &info), 1);
    // The wrapper's data chunk holds the frames; anything after it (a trailing chunk) counts as well.
    size_t dataAt = 0;
    // Starts behind "RIFF", the size and "WAVE", and goes byte by byte, so chunks before the data
    // need not be parsed. The bound keeps the 8-byte chunk header inside the file.
    for (size_t i = 12; i + 8 <= riff.size(); ++i) {
        if (std::equal(riff.begin() + i, riff.begin() + i + 4, "data")) {
            dataAt = i + 8;
            break;
        }
    }
    // A found chunk puts dataAt at 20 or more, so 0 can only mean that there was none.
    ASSERT_NE(dataAt, 0u);
    EXPECT_EQ(info.audioDataBytes, riff.size() - dataAt);
}

TEST(ImportMessages, CodesSelectTheirTexts)
{
    // Notice and message differ only for 105 and 206, the codes the missing files give in the
    // table above: the notice is 58767, the message 58866. Codes outside the two groups, here 0,
    // 999 and -1, fall back to 58767 for both.
    const struct {
        int code;
        int notice;
        int message;
    } table[] = {
        {101, 58767, 58767}, {102, 58766, 58766}, {103, 58764, 58764}, {104, 58770, 58770}, {105, 58767, 58866},
        {200, 58763, 58763}, {201, 58764, 58764}, {202, 58765, 58765}, {203, 58766, 58766}, {204, 58767, 58767},
        {205, 58770, 58770}, {206, 58767, 58866}, {0, 58767, 58767},     {999, 58767, 58767}, {-1, 58767, 58767},
    };
    for (const auto& row : table) {
        EXPECT_EQ(cd_import::NoticeTextId(row.code), row.notice) << row.code;
        EXPECT_EQ(cd_import::MessageTextId(row.code), row.message) << row.code;
    }
    // The last argument decides on the hint: true gives text 58831, false leaves the id at 0.
    const auto withHint = cd_import::MakeImportResultMessage("C:\\a.mp3", 105, true);
    EXPECT_EQ(withHint.textId, 58866);
    EXPECT_EQ(withHint.captionId, 58762);
    EXPECT_EQ(withHint.hintTextId, 58831);
    EXPECT_EQ(withHint.path, "C:\\a.mp3");
    EXPECT_EQ(cd_import::MakeImportResultMessage("x", 206, false).hintTextId, 0);
}

}  // namespace
}  // namespace cd_import_test
