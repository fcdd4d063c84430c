// The stream processor's operations through its module, end to end: a content file's track played to the
// simulated wave-out device on the layer's clock and judged against ffmpeg's decode of the same frames,
// pause, resume, stop and seek, the engine lingering a second after a stop, and conversions whose output
// ffprobe reads and a playback beside them does not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "asp_operation.h"
#include "platform/debug/debug.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/stream_operations/recording_sink.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/outside_tool.h"
#include "tests/support/stream/operation_playback.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

using stream_ops_test::Notice;
using stream_ops_test::RecordingSink;
using test_support::CollectPlayed;
using test_support::PlayUntil;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameSamples = 1024 * kChannels;  // interleaved samples of one AAC frame

// What every test of this program shares: a tone encoded by our encoder into a content file, ffmpeg's
// decode of its frames, and the WAV and MP3 sources of the conversions.
struct Media {
    test_support::TempFolder folder{"stream-e2e"};
    std::vector<uint8_t> adts;
    std::string content;
    std::vector<int16_t> reference;
    std::string wav, mp3;
};

Media* g_media = nullptr;

// The largest difference between two sample runs of the same length.
int MaxDifference(const int16_t* a, const int16_t* b, size_t count)
{
    int most = 0;
    for (size_t i = 0; i < count; ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

size_t CountLines(const std::vector<std::string>& lines, const char* text)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The audio packets ffprobe reads in a file.
int SourcePackets(const std::string& path)
{
    return std::atoi(test_support::ToolOutput("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                                              "stream=nb_read_packets -of csv=p=0 " + path)
                         .c_str());
}

class StreamEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!test_support::HaveTool("ffmpeg") || !test_support::HaveTool("ffprobe"))
            return;
        auto media = std::make_unique<Media>();
        const std::vector<int16_t> tone = test_support::SineTone(440.0, kRate, kChannels, 2.0);
        media->adts = test_support::EncodeAdts(tone, kRate, kChannels, 128000);
        ASSERT_FALSE(media->adts.empty());
        media->content = test_support::WriteAacContentFile(media->folder.path(), media->adts, "Tone");
        ASSERT_FALSE(media->content.empty());
        const std::string adtsPath = media->folder.File("tone.aac");
        FILE* file = std::fopen(adtsPath.c_str(), "wb");
        std::fwrite(media->adts.data(), 1, media->adts.size(), file);
        std::fclose(file);
        const std::string raw = media->folder.File("tone.raw");
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -i " + adtsPath + " -f s16le -y " + raw));
        std::string error;
        ASSERT_TRUE(testsupport::ReadRawPcm16(raw, &media->reference, &error)) << error;

        testsupport::WavData wav;
        wav.sampleRate = kRate;
        wav.channels = kChannels;
        wav.samples = test_support::SineTone(330.0, kRate, kChannels, 3.0);
        media->wav = media->folder.File("source.wav");
        ASSERT_TRUE(testsupport::WriteWav(media->wav, wav, &error)) << error;
        media->mp3 = media->folder.File("source.mp3");
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -i " + media->wav +
                                             " -c:a libmp3lame -b:a 128k -write_xing 0 -y " + media->mp3));
        g_media = media.release();
    }
    static void TearDownTestSuite()
    {
        delete g_media;
        g_media = nullptr;
    }

    void SetUp() override
    {
        if (g_media == nullptr)
            GTEST_SKIP() << "ffmpeg is not installed";
        platform::clock::UseManualClock();
        platform::wave::UseSimulatedWaveOut();
        module_ = LoadLibraryA("OV004.dll");
        ASSERT_NE(module_, nullptr);
        sink_ = new RecordingSink();
        sink_->AddRef();
        ASSERT_TRUE(test_support::RegisterContentAudio(g_media->content, sink_->registry, track_));
        platform::debug::TakeOutput();
    }
    void TearDown() override
    {
        if (module_ == nullptr)
            return;
        platform::test::PumpUntilIdle();
        FreeLibrary(module_);
        sink_->Release();
        platform::wave::test::TakePlayedBytes();
        platform::clock::UseRealClock();
    }

    IAspOperation* Make(int ordinal)
    {
        auto factory = reinterpret_cast<HRESULT (*)(IAspOperation**)>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
        IAspOperation* operation = nullptr;
        return factory != nullptr && factory(&operation) == S_OK ? operation : nullptr;
    }

    // A player of the content file's track, ready to play.
    IAspOperation* MakePlayer()
    {
        IAspOperation* player = Make(track_.ordinal);
        if (player != nullptr) {
            player->Init(track_.label.c_str(), sink_, 0);
            player->SetFormat(track_.rate, track_.bits, track_.channels, track_.bitRate, 0);
        }
        return player;
    }

    bool Heard(const Notice& notice) const
    {
        return std::find(sink_->notices.begin(), sink_->notices.end(), notice) != sink_->notices.end();
    }
    // Whether a player's end notice came after the first `from` notices.
    bool Ended(size_t from = 0) const
    {
        for (size_t i = from; i < sink_->notices.size(); ++i) {
            const Notice& n = sink_->notices[i];
            if (n.type == kNoticePlayState && (n.index == 2 || n.index == 3))
                return true;
        }
        return false;
    }
    std::vector<int32_t> Positions() const
    {
        std::vector<int32_t> positions;
        for (const Notice& n : sink_->notices)
            if (n.type == kNoticePosition)
                positions.push_back(n.value);
        return positions;
    }

    // Runs a conversion to its end on the GUI thread's messages; the output's bytes and the frame count
    // the operation answers. `during` runs once the conversion has started.
    template <class During>
    std::vector<uint8_t> Convert(int ordinal, const std::string& input, int32_t* frames, During during)
    {
        const bool wave = ordinal == 9;
        const std::string output = input + "." + std::to_string(ordinal) + ".out";
        FILE* in = std::fopen(input.c_str(), "rb");
        FILE* out = std::fopen(output.c_str(), "wb");
        std::fseek(in, 0, SEEK_END);
        const auto size = static_cast<int32_t>(std::ftell(in));
        std::fseek(in, wave ? 44 : 0, SEEK_SET);  // the WAV writer's data starts after a 44-byte head
        IAspOperation* converter = Make(ordinal);
        converter->Init("file", sink_, 0);
        const int32_t bitRate = 128000;
        const size_t first = sink_->notices.size();
        EXPECT_EQ(converter->Convert(out, in, wave ? size - 44 : size, kRate, 5, &bitRate), S_OK);
        during();
        const auto finished = [&] {
            for (size_t i = first; i < sink_->notices.size(); ++i)
                if (sink_->notices[i].type == kNoticeFinished)
                    return true;
            return false;
        };
        while (!finished()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
            platform::test::PumpUntilIdle();
        }
        EXPECT_TRUE(Heard({kNoticeFinished, 3, 0, 0})) << "a normal end";
        converter->GetOutputLength(frames, nullptr);
        converter->Stop();
        converter->Release();
        std::fclose(out);
        std::fclose(in);
        return testsupport::ReadFileBytes(output);
    }

    HMODULE module_ = nullptr;
    RecordingSink* sink_ = nullptr;
    test_support::ContentAudio track_;
    std::vector<int16_t> played_;
};

TEST_F(StreamEndToEnd, ContentTrackPlaysAsFfmpegDecodesItsFrames)
{
    IAspOperation* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->Play("", 0, 0, -1, 0), S_OK);
    EXPECT_EQ(sink_->registered, player);
    ASSERT_TRUE(PlayUntil(player, [&] { return Ended(); }));
    CollectPlayed(played_);

    ASSERT_GE(sink_->notices.size(), 3u);
    EXPECT_EQ(sink_->notices.front(), (Notice{kNoticePlayState, 1, 0, 0}));
    EXPECT_EQ(sink_->notices.back(), (Notice{kNoticePlayState, 2, 0, 0}));
    for (size_t i = 1; i + 1 < sink_->notices.size(); ++i) {
        const int32_t type = sink_->notices[i].type;
        EXPECT_TRUE(type == kNoticePosition || type == kNoticeOutputBlockPlayed) << "notice " << i << ": " << type;
    }
    const std::vector<int32_t> positions = Positions();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.back(), 1800);
    EXPECT_EQ(sink_->registered, nullptr) << "the finished player is no longer the event manager's";
    int32_t playing = -1;
    player->IsPlaying(&playing);
    EXPECT_EQ(playing, 0);

    const std::vector<int16_t>& reference = g_media->reference;
    ASSERT_EQ(played_.size(), reference.size());
    EXPECT_LE(MaxDifference(played_.data(), reference.data(), reference.size()), 1);
    player->Release();
}

TEST_F(StreamEndToEnd, PauseResumeStopAndSeek)
{
    const std::vector<int16_t>& reference = g_media->reference;
    IAspOperation* player = MakePlayer();
    ASSERT_EQ(player->Play("", 0, 0, -1, 0), S_OK);
    ASSERT_TRUE(PlayUntil(player, [&] {
        CollectPlayed(played_);
        return played_.size() >= static_cast<size_t>(kRate * kChannels / 2);
    }));

    // Paused, the device plays nothing however far the clock moves; resumed, it goes on where it was.
    ASSERT_EQ(player->TogglePause(), S_OK);
    EXPECT_EQ(sink_->notices.back(), (Notice{kNoticePlayState, 5, 0, 0}));
    int32_t paused = 0;
    player->IsPaused(&paused);
    EXPECT_EQ(paused, 1);
    test_support::AdvanceSettled(player, 100);
    CollectPlayed(played_);
    const size_t atPause = played_.size();
    test_support::AdvanceSettled(player, 1000);
    CollectPlayed(played_);
    EXPECT_EQ(played_.size(), atPause);
    ASSERT_EQ(player->TogglePause(), S_OK);
    EXPECT_EQ(sink_->notices.back(), (Notice{kNoticePlayState, 6, 0, 0}));
    player->IsPaused(&paused);
    EXPECT_EQ(paused, 0);
    ASSERT_TRUE(PlayUntil(player, [&] {
        CollectPlayed(played_);
        return played_.size() >= atPause + kRate * kChannels / 4;
    }));
    ASSERT_LE(played_.size(), reference.size());
    EXPECT_LE(MaxDifference(played_.data(), reference.data(), played_.size()), 1) << "nothing lost or repeated";

    // Stopped: the stop's notice and no end notice; the device falls silent.
    const size_t noticesAtStop = sink_->notices.size();
    ASSERT_EQ(player->Stop(), S_OK);
    int32_t playing = -1;
    player->IsPlaying(&playing);
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(sink_->playStates.back(), 3);
    test_support::AdvanceSettled(player, 500);
    CollectPlayed(played_);
    const size_t atStop = played_.size();
    test_support::AdvanceSettled(player, 500);
    CollectPlayed(played_);
    EXPECT_EQ(played_.size(), atStop);
    EXPECT_FALSE(Ended());
    ASSERT_GT(sink_->notices.size(), noticesAtStop);
    EXPECT_EQ(sink_->notices.back(), (Notice{kNoticePlayState, 4, 0, 0}));

    // A seek is a new play from a time: the frames from the one that holds 1000 ms to the end. The first
    // frame decoded after the seek lacks its predecessor's overlap; from the second on the PCM is ffmpeg's.
    played_.clear();
    sink_->notices.clear();
    ASSERT_EQ(player->Play("", 1000, 0, -1, 0), S_OK);
    EXPECT_EQ(sink_->notices.front(), (Notice{kNoticePlayState, 1, 1000, 0}));
    ASSERT_TRUE(PlayUntil(player, [&] { return Ended(); }));
    CollectPlayed(played_);
    const size_t skipped = static_cast<size_t>(1000 * kRate / 1000 / 1024) * kFrameSamples;
    ASSERT_EQ(played_.size(), reference.size() - skipped);
    EXPECT_LE(MaxDifference(played_.data() + kFrameSamples, reference.data() + skipped + kFrameSamples,
                            played_.size() - kFrameSamples),
              1);
    const std::vector<int32_t> positions = Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_GE(positions.front(), 1000) << "positions count from the start of the track";
    player->Release();
}

TEST_F(StreamEndToEnd, AStoppedPlayerLingersOneSecondThenItsEngineCloses)
{
    IAspOperation* player = MakePlayer();
    const auto playSome = [&] {
        played_.clear();
        ASSERT_EQ(player->Play("", 0, 0, -1, 0), S_OK);
        ASSERT_TRUE(PlayUntil(player, [&] {
            CollectPlayed(played_);
            return played_.size() >= static_cast<size_t>(kRate * kChannels / 10);
        }));
        ASSERT_EQ(player->Stop(), S_OK);
    };
    playSome();
    const size_t units = CountLines(platform::debug::TakeOutput(), "ASPU Open");
    ASSERT_GT(units, 0u);

    // Played again within the second: the units stay open.
    test_support::AdvanceSettled(player, 500);
    playSome();
    std::vector<std::string> lines = platform::debug::TakeOutput();
    EXPECT_EQ(CountLines(lines, "ASPU Open"), 0u);
    EXPECT_EQ(CountLines(lines, "ASPU Close"), 0u);

    // Left for a second: every unit closes when the linger timer fires, not before.
    test_support::AdvanceSettled(player, 900);
    EXPECT_EQ(CountLines(platform::debug::TakeOutput(), "ASPU Close"), 0u);
    test_support::AdvanceSettled(player, 200);
    EXPECT_EQ(CountLines(platform::debug::TakeOutput(), "ASPU Close"), units);
    playSome();
    EXPECT_EQ(CountLines(platform::debug::TakeOutput(), "ASPU Open"), units) << "a fresh engine";

    // Releasing the last live object while the engine lingers closes it at once.
    player->Release();
    EXPECT_EQ(CountLines(platform::debug::TakeOutput(), "ASPU Close"), units);
    player = MakePlayer();
    playSome();
    EXPECT_EQ(CountLines(platform::debug::TakeOutput(), "ASPU Open"), units);
    player->Release();
}

TEST_F(StreamEndToEnd, ConversionsWriteStreamsFfprobeReads)
{
    // The MP3 source's frames hold its encoder's delay and padding besides the three seconds.
    const double mp3Seconds = SourcePackets(g_media->mp3) * 1152.0 / kRate;
    for (const auto& [input, ordinal, sourceSeconds] :
         {std::tuple{g_media->wav, 9, 3.0}, std::tuple{g_media->mp3, 3, mp3Seconds}}) {
        SCOPED_TRACE(input);
        int32_t frames = 0;
        const std::vector<uint8_t> output = Convert(ordinal, input, &frames, [] {});
        const std::string path = input + ".aac";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(output.data(), 1, output.size(), file);
        std::fclose(file);
        EXPECT_EQ(test_support::CountAdtsFrames(output), frames);
        // Rate, channels and the frames ffprobe reads: as many as the operation counted, as long as the source.
        const std::string probed = test_support::ToolOutput(
            "ffprobe -v error -select_streams a:0 -count_packets -show_entries stream=sample_rate,channels,"
            "nb_read_packets -of csv=p=0 " + path);
        int rate = 0, channels = 0, packets = 0;
        ASSERT_EQ(std::sscanf(probed.c_str(), "%d,%d,%d", &rate, &channels, &packets), 3) << probed;
        EXPECT_EQ(rate, kRate);
        EXPECT_EQ(channels, kChannels);
        EXPECT_EQ(packets, frames);
        EXPECT_NEAR(packets * 1024.0 / kRate, sourceSeconds, 1024.0 / kRate);
        EXPECT_EQ(test_support::ToolOutput("ffmpeg -v error -i " + path + " -f null -"), "") << "decodes cleanly";
    }
}

TEST_F(StreamEndToEnd, MP3ImporterCountsTheSourceFrames)
{
    int32_t frames = 0;
    const std::vector<uint8_t> output = Convert(8, g_media->mp3, &frames, [] {});
    const int packets = SourcePackets(g_media->mp3);
    EXPECT_GT(packets, 100);
    EXPECT_EQ(frames, packets);
    // The frames are copied as they are, without the ID3 tag before them.
    const std::vector<uint8_t> source = testsupport::ReadFileBytes(g_media->mp3);
    ASSERT_GT(source.size(), 10u);
    ASSERT_EQ(std::string(source.begin(), source.begin() + 3), "ID3");
    const size_t tag = 10 + (source[6] << 21 | source[7] << 14 | source[8] << 7 | source[9]);
    EXPECT_TRUE(output == std::vector<uint8_t>(source.begin() + static_cast<long>(tag), source.end()));
}

TEST_F(StreamEndToEnd, PlaybackBesideAConversionLeavesItsOutputAlone)
{
    for (const auto& [input, ordinal] : {std::pair{g_media->wav, 9}, std::pair{g_media->mp3, 3}}) {
        SCOPED_TRACE(input);
        int32_t aloneFrames = 0, besideFrames = 0;
        const std::vector<uint8_t> alone = Convert(ordinal, input, &aloneFrames, [] {});
        IAspOperation* player = MakePlayer();
        played_.clear();
        const std::vector<uint8_t> beside = Convert(ordinal, input, &besideFrames, [&] {
            const size_t from = sink_->notices.size();
            ASSERT_EQ(player->Play("", 0, 0, -1, 0), S_OK);
            ASSERT_TRUE(PlayUntil(player, [&] { return Ended(from); }));
        });
        CollectPlayed(played_);
        EXPECT_EQ(besideFrames, aloneFrames);
        EXPECT_TRUE(beside == alone) << "the conversion's output changed";
        ASSERT_EQ(played_.size(), g_media->reference.size());
        EXPECT_LE(MaxDifference(played_.data(), g_media->reference.data(), played_.size()), 1);
        player->Release();
    }
}

}  // namespace
