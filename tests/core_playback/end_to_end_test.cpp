// A title of three content files played end to end: the stream processor's own players under the tracks'
// labels, the real event manager waiting between tracks, the simulated wave-out device on the layer's
// clock. What the device played is judged against ffmpeg's decode of each track's frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/loader/loader.h"
#include "platform/wave/wave.h"
#include "tests/core_playback/playback_fixture.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/outside_tool.h"
#include "tests/support/stream/operation_playback.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameSamples = 1024 * kChannels;
constexpr int32_t kGapMs = 500;
constexpr uint64_t kStepMs = 20;

// Three tones of their own pitch, each encoded by our encoder into a content file, and ffmpeg's decode of
// each file's frames.
struct Tracks {
    test_support::TempFolder folder{"title-e2e"};
    std::vector<std::string> files;
    std::vector<std::vector<int16_t>> references;
};

Tracks* g_tracks = nullptr;

int MaxDifference(const int16_t* a, const int16_t* b, size_t count)
{
    int most = 0;
    for (size_t i = 0; i < count; ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

class TitleEndToEnd : public playback_test::PlaybackFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!test_support::HaveTool("ffmpeg"))
            return;
        auto tracks = std::make_unique<Tracks>();
        const double pitches[] = {440.0, 660.0, 990.0};
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint8_t> adts = test_support::EncodeAdts(
                test_support::SineTone(pitches[i], kRate, kChannels, 0.6), kRate, kChannels, 128000);
            ASSERT_FALSE(adts.empty());
            const std::string name = "track" + std::to_string(i + 1);
            const std::string file = tracks->folder.File(name + ".sdi");
            const std::string written = test_support::WriteAacContentFile(tracks->folder.path(), adts, name.c_str());
            ASSERT_FALSE(written.empty());
            tracks->files.push_back(written);
            const std::string aac = tracks->folder.File(name + ".aac");
            const std::string raw = tracks->folder.File(name + ".raw");
            FILE* out = std::fopen(aac.c_str(), "wb");
            std::fwrite(adts.data(), 1, adts.size(), out);
            std::fclose(out);
            ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -i " + aac + " -f s16le -y " + raw));
            std::vector<int16_t> reference;
            std::string error;
            ASSERT_TRUE(testsupport::ReadRawPcm16(raw, &reference, &error)) << error;
            tracks->references.push_back(std::move(reference));
        }
        g_tracks = tracks.release();
    }
    static void TearDownTestSuite()
    {
        delete g_tracks;
        g_tracks = nullptr;
    }

    void SetUp() override
    {
        if (g_tracks == nullptr)
            GTEST_SKIP() << "ffmpeg is not installed";
        // The card device plug-in plays no part here.
        platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisTest.so");
        PlaybackFixture::SetUp();
        platform::wave::UseSimulatedWaveOut();
        module_ = LoadLibraryA("OV004.dll");
        ASSERT_NE(module_, nullptr);
        auto factory = reinterpret_cast<HRESULT (*)(IAspOperation**)>(GetProcAddress(module_, MAKEINTRESOURCEA(1)));
        ASSERT_NE(factory, nullptr);
        IPackageRegistry* registry = nullptr;
        ASSERT_EQ(events_->GetPackageRegistry(&registry), S_OK);
        title_ = CreateCoreObject<ITitle>(kCoreTitle);
        title_->Init(library_, 0, 0, "");
        for (const std::string& file : g_tracks->files) {
            test_support::ContentAudio audio;
            ASSERT_TRUE(test_support::RegisterContentAudio(file, *registry, audio));
            IAspOperation* player = nullptr;
            ASSERT_EQ(factory(&player), S_OK);
            player->Init(audio.label.c_str(), events_, 0);  // registers the player under the track's label
            players_.push_back(player);
            ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
            track->Init(library_);
            track->SetAudioCel(audio.label.c_str());
            title_->AddTrack(track);
            tracks_.push_back(track);
            track->Release();
        }
        title_->SetPlayModeDefault(1);
        library_->AddTitle(title_);
        ASSERT_EQ(library_->SetCurrentTitle(title_), S_OK);
        events_->SetSlideshowInterval(kGapMs);
    }
    void TearDown() override
    {
        if (g_tracks == nullptr)
            return;
        for (IAspOperation* player : players_)
            player->Release();
        PlaybackFixture::TearDown();
        if (module_ != nullptr)
            FreeLibrary(module_);
        platform::wave::test::TakePlayedBytes();
    }

    // Collects what the device played at this step of the clock.
    void Collect()
    {
        const size_t before = played_.size();
        test_support::CollectPlayed(played_);
        if (played_.size() > before)
            arrivals_.push_back({platform::clock::NowMs(), before});
    }
    template <class Condition>
    bool PlayUntil(Condition condition, uint64_t limitMs = 20000)
    {
        return test_support::PlayUntil(
            players_[0], [&] {
                Collect();
                return condition();
            },
            limitMs, kStepMs);
    }
    bool AnyPlaying() const
    {
        for (IAspOperation* player : players_) {
            int32_t playing = 0;
            player->IsPlaying(&playing);
            if (playing != 0)
                return true;
        }
        return false;
    }
    // Plays on until the title has come to its end and the clock has run on past another gap.
    bool PlayToTheEnd()
    {
        bool ended = false;
        const bool done = PlayUntil([&] {
            ended = ended || (!AnyPlaying() && CurrentPosition() == 3);
            return ended;
        });
        test_support::AdvanceSettled(players_[0], 2 * kGapMs, kStepMs);
        Collect();
        return done;
    }

    // The stretches of the clock in which the device played nothing, between runs of playing.
    std::vector<uint64_t> Silences() const
    {
        std::vector<uint64_t> silences;
        for (size_t i = 1; i < arrivals_.size(); ++i)
            if (arrivals_[i].first - arrivals_[i - 1].first > 5 * kStepMs)
                silences.push_back(arrivals_[i].first - arrivals_[i - 1].first - kStepMs);
        return silences;
    }

    // Whether the PCM from `at` on starts with `count` samples of the reference from `from`, within 1 LSB.
    ::testing::AssertionResult Matches(size_t at, const std::vector<int16_t>& reference, size_t from,
                                       size_t count) const
    {
        if (at + count > played_.size())
            return ::testing::AssertionFailure() << "only " << played_.size() << " samples played";
        const int most = MaxDifference(played_.data() + at, reference.data() + from, count);
        if (most > 1)
            return ::testing::AssertionFailure() << "differs by up to " << most;
        return ::testing::AssertionSuccess();
    }

    HMODULE module_ = nullptr;
    std::vector<IAspOperation*> players_;
    std::vector<int16_t> played_;
    std::vector<std::pair<uint64_t, size_t>> arrivals_;  // clock time, first sample of what arrived then
};

TEST_F(TitleEndToEnd, PlaysThroughInListAndShuffledOrderWithTheGapBetweenTracks)
{
    struct Case {
        const char* name;
        int32_t mode;
        std::function<int32_t(int32_t)> draw;
        std::vector<int> order;  // track numbers of the list, as played
    };
    const Case cases[] = {
        {"list order", 1, nullptr, {1, 2, 3}},
        // Each place swaps with the first: 1 2 3 -> 2 1 3 -> 3 1 2.
        {"shuffled", 0, [](int32_t) { return 0; }, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZovCore_UseShuffleDraw(c.draw);
        played_.clear();
        arrivals_.clear();
        Clear();
        ASSERT_EQ(title_->StartPlayback(c.mode), S_OK);
        ASSERT_TRUE(PlayToTheEnd());

        // Each track's PCM once, in the played order.
        size_t at = 0;
        for (int number : c.order) {
            const std::vector<int16_t>& reference = g_tracks->references[static_cast<size_t>(number) - 1];
            EXPECT_TRUE(Matches(at, reference, 0, reference.size())) << "track " << number;
            at += reference.size();
        }
        EXPECT_EQ(played_.size(), at);
        // Between the tracks the device waited the gap (and the tick that reports a track's end), at the end
        // of the title it stays silent.
        const std::vector<uint64_t> silences = Silences();
        ASSERT_EQ(silences.size(), 2u);
        for (uint64_t silence : silences) {
            EXPECT_GE(silence, static_cast<uint64_t>(kGapMs));
            EXPECT_LE(silence, static_cast<uint64_t>(kGapMs) + 300);
        }
        EXPECT_EQ(TrackChanges(), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(CurrentPosition(), 3);
        EXPECT_FALSE(AnyPlaying());
    }
}

TEST_F(TitleEndToEnd, StopAndSeekInTheSecondTrack)
{
    const std::vector<std::vector<int16_t>>& references = g_tracks->references;
    ASSERT_EQ(title_->StartPlayback(1), S_OK);
    size_t secondStart = 0;
    ASSERT_TRUE(PlayUntil([&] {
        if (CurrentPosition() != 2)
            secondStart = played_.size();
        return CurrentPosition() == 2 && played_.size() >= secondStart + kRate * kChannels / 5;
    }));
    EXPECT_EQ(secondStart, references[0].size());

    // Paused and resumed through the title: the listeners hear both, the device holds still in between.
    Clear();
    ASSERT_EQ(title_->TogglePause(), S_OK);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{kEventPaused}));
    test_support::AdvanceSettled(players_[0], 200, kStepMs);
    Collect();
    const size_t atPause = played_.size();
    test_support::AdvanceSettled(players_[0], 4 * kGapMs, kStepMs);
    Collect();
    EXPECT_EQ(played_.size(), atPause);
    int32_t paused = 0;
    tracks_[1]->IsPaused(&paused);
    EXPECT_EQ(paused, 1);
    Clear();
    ASSERT_EQ(title_->TogglePause(), S_OK);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{kEventResumed}));
    ASSERT_TRUE(PlayUntil([&] { return played_.size() >= atPause + kRate * kChannels / 10; }));

    // Stopped: the second track's player stops, the title stays at it, the wait for a next track is off.
    Clear();
    ASSERT_EQ(title_->Stop(), S_OK);
    test_support::SettleOperation(players_[0]);
    EXPECT_FALSE(AnyPlaying());
    const std::vector<int32_t> heard = Ids();
    EXPECT_NE(std::find(heard.begin(), heard.end(), kEventStopped), heard.end());
    Collect();
    const size_t atStop = played_.size();
    test_support::AdvanceSettled(players_[0], 4 * kGapMs, kStepMs);
    Collect();
    EXPECT_EQ(played_.size(), atStop) << "nothing plays after a stop";
    EXPECT_TRUE(TrackChanges().empty());
    EXPECT_EQ(CurrentPosition(), 2);
    EXPECT_TRUE(Matches(secondStart, references[1], 0, atStop - secondStart));

    // A seek to 400 ms plays the second track from the frame that holds it; the title goes on to the third.
    Clear();
    played_.clear();
    arrivals_.clear();
    ASSERT_EQ(title_->PlayTrack(tracks_[1], 400, 0, -1, 0), S_OK);
    int32_t playing = 0;
    players_[1]->IsPlaying(&playing);
    EXPECT_EQ(playing, 1);
    ASSERT_TRUE(PlayToTheEnd());
    const size_t skipped = static_cast<size_t>(400 * kRate / 1000 / 1024) * kFrameSamples;
    const size_t rest = references[1].size() - skipped;
    // The first frame after the seek lacks its predecessor's overlap; the rest is the reference's.
    EXPECT_TRUE(Matches(kFrameSamples, references[1], skipped + kFrameSamples, rest - kFrameSamples));
    EXPECT_TRUE(Matches(rest, references[2], 0, references[2].size()));
    EXPECT_EQ(played_.size(), rest + references[2].size());
    EXPECT_EQ(Silences().size(), 1u);
    EXPECT_EQ(TrackChanges(), (std::vector<int32_t>{3}));
    EXPECT_EQ(CurrentPosition(), 3);
}

}  // namespace
