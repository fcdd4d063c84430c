// The core's card work end to end, over a FAT16 card image behind the simulated card reader with the
// real Halyard.so reached through the stream processor: content files made by the import job and a
// playlist written by the title package writer are checked out to a card playlist, refused at each step
// of the transfer, played from the card, taken back, and card playlists are made, renamed, rewritten
// and deleted through their titles. mtools and fsck.fat judge the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "asp_operation.h"
#include "content_library.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "core_factories.h"
#include "event_manager.h"
#include "platform/kernel/clock.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/core_card/card_faults.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/core/card_session.h"
#include "tests/support/core/fake_stream_operation.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"
#include "zov_result.h"

namespace {

using card_test::Faults;
using card_test::Step;
using test_support::CardSession;

constexpr char kCardLetter = 'K';
const std::string kJapaneseName = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x8B\xC8";  // 日本語の曲 in Shift-JIS
const std::string kJapaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9B\xB2";
const char* const kSourceNames[3] = {"Tone One", kJapaneseName.c_str(), "Tone Three"};

std::string Narrow(BSTR text)
{
    std::string out;
    zov::BstrToNarrow(text, out);
    SysFreeString(text);
    return out;
}

template <class Object>
std::string Get(Object* object, HRESULT (Object::*get)(BSTR*))
{
    BSTR text = nullptr;
    (object->*get)(&text);
    return Narrow(text);
}

std::string CardReference(uint32_t device, uint32_t number)
{
    char buffer[zov::kCardUrlBufferSize];
    return zov::FormatCardUrl(buffer, device, number);
}

// Every test starts from a fresh card in a fresh session, whatever ran before it in the process; the
// content files the tests check out are made once, on the first test's library, and read again by each.
class CardEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!test_support::HaveTool("sox") || !test_support::HaveTool("mdir") || !test_support::HaveTool("fsck.fat") ||
            !test_support::HaveTool("mkfs.fat"))
            return;
        platform::wave::UseSimulatedWaveOut();
        folder_ = new test_support::TempFolder("core-card");
        media_ = folder_->path();
        faults_ = new Faults();
        card_test::InstallFaults(faults_);
    }
    static void TearDownTestSuite()
    {
        card_test::UninstallFaults();
        delete faults_;
        delete folder_;
        faults_ = nullptr;
        folder_ = nullptr;
        sources_.clear();
        contentFiles_.clear();
    }
    void SetUp() override
    {
        if (folder_ == nullptr)
            GTEST_SKIP() << "sox, mtools, mkfs.fat and fsck.fat judge the card";
        *faults_ = Faults{};
        image_ = new fat_test::CardImage(16, 16 * 1024, "CARD");
        session_ = new CardSession();
        auto reader = image_->OpenReader();
        std::string error;
        ASSERT_TRUE(reader && session_->Open(reader, kCardLetter, &error)) << error;
        if (contentFiles_.empty()) {
            ASSERT_TRUE(MakeSources());
        }
        ASSERT_TRUE(LoadSources());
    }
    void TearDown() override
    {
        for (ITrack* track : sourceTracks_)
            track->Release();
        sourceTracks_.clear();
        delete session_;
        session_ = nullptr;
        delete image_;
        image_ = nullptr;
        *faults_ = Faults{};
    }

    // `wav` imported by the library's import job into a content file in `folder` under `name`.
    static bool Import(const std::string& folder, const std::string& wav, const char* name, std::string* contentFile)
    {
        const size_t from = session_->listener.heard.size();
        BSTR fileName = nullptr;
        const int32_t bitRate = 128000;
        if (session_->library->ImportFile(folder.c_str(), wav.c_str(), 2, name, nullptr, "Sox & Co", nullptr, nullptr,
                                          &fileName, 7, 1, &bitRate) != S_OK)
            return false;
        *contentFile = Narrow(fileName);
        const bool ended = session_->WaitForJobEnd(from);
        session_->library->CloseImport();
        return ended;
    }

    // Three WAVE files imported into content files by the library's import job, then a playlist of their
    // tracks written by the title package writer.
    static bool MakeSources()
    {
        IContentLibrary* library = session_->library;
        for (int i = 0; i < 3; ++i) {
            const std::string wav = folder_->File("tone" + std::to_string(i) + ".wav");
            if (!test_support::RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 1.5 sine " +
                                          std::to_string(330 + 220 * i) + " gain -6"))
                return false;
            sources_.push_back(wav);
            std::string contentFile;
            if (!Import(media_, wav, kSourceNames[i], &contentFile))
                return false;
            contentFiles_.push_back(contentFile);
        }
        int32_t cookie = 0;
        if (library->OpenSource(media_.c_str(), kSourceOwnFiles, 0, &cookie) != S_OK)
            return false;
        ITitle* list = CreateCoreObject<ITitle>(6);
        list->Init(library, 0, 0, "");
        list->SetName("Card Mix");
        for (const char* name : kSourceNames) {
            ITitle* content = nullptr;
            ITrack* track = nullptr;
            if (library->FindTitleByName(name, &content) != S_OK || content == nullptr ||
                content->GetTrackAt(1, &track) != S_OK || track == nullptr)
                return false;
            list->AddTrack(track);
        }
        const bool written = list->WritePackage((media_ + "/list.sdi").c_str(), 0) == S_OK;
        list->Release();
        library->CloseSource(cookie);
        return written;
    }

    // The playlist's tracks, read back through the own-files plug-in of this test's library.
    static bool LoadSources()
    {
        int32_t cookie = 0;
        if (session_->library->OpenSource(media_.c_str(), kSourceOwnFiles, 0, &cookie) != S_OK)
            return false;
        ITitle* title = nullptr;
        if (session_->library->FindTitleByName("Card Mix", &title) != S_OK || title == nullptr)
            return false;
        int32_t count = 0;
        title->GetTrackCount(&count);
        for (int32_t k = 1; k <= count; ++k) {
            ITrack* track = nullptr;
            title->GetTrackAt(k, &track);
            track->AddRef();
            sourceTracks_.push_back(track);
        }
        return sourceTracks_.size() == 3;
    }

    // A new card playlist title named `name`, made on the card.
    static ITitle* NewPlaylist(const char* name, HRESULT* made = nullptr)
    {
        ITitle* title = CreateCoreObject<ITitle>(6);
        title->Init(session_->library, 3, 0, "");
        title->SetName(name);
        const HRESULT result = title->CreateOnCard(session_->device, 0);
        if (made != nullptr)
            *made = result;
        return title;
    }

    // The card as the first test leaves it: the three tracks checked out to the playlist "Card Mix".
    static bool EnsureCardMix()
    {
        const std::vector<std::string> card = Card();
        if (std::find(card.begin(), card.end(), "playlist\t1\tCard Mix") != card.end())
            return true;
        ITitle* playlist = NewPlaylist("Card Mix");
        int32_t code = 0;
        const bool ended = CheckOut(playlist, &code);
        playlist->Release();
        return ended;
    }

    static std::vector<std::string> Card()
    {
        return test_support::ListCard(*session_->Catalog(), session_->DeviceInfo());
    }

    static std::string CardFiles() { return image_->Mtools("mdir", {"-a", "::/SD_AUDIO"}).output; }

    // A card track of the library: the card's track `number`, played by the stream processor's card player.
    static ITrack* CardTrack(uint32_t number, IAspOperation** player)
    {
        const std::string reference = CardReference(static_cast<uint32_t>(session_->device), number);
        HMODULE module = LoadLibraryA("OV004.dll");
        auto factory = reinterpret_cast<HRESULT (*)(IAspOperation**)>(GetProcAddress(module, MAKEINTRESOURCEA(7)));
        *player = nullptr;
        factory(player);
        (*player)->Init(reference.c_str(), session_->events, 0);
        ITrack* track = CreateCoreObject<ITrack>(10);
        track->Init(session_->library);
        track->SetAudioCel(reference.c_str());
        return track;
    }

    // Checks the source tracks out to `title`; true when the end came, else the error's code.
    static bool CheckOut(ITitle* title, int32_t* code, size_t* from = nullptr)
    {
        const size_t start = session_->listener.heard.size();
        if (from != nullptr)
            *from = start;
        if (session_->library->StartCheckOut(title, sourceTracks_.data(), 3) != S_OK) {
            *code = -1;
            return false;
        }
        const bool ended = session_->WaitForJobEnd(start, code);
        session_->library->EndCheckOut(0, 0);
        return ended;
    }

    static test_support::TempFolder* folder_;
    static fat_test::CardImage* image_;
    static CardSession* session_;
    static Faults* faults_;
    static std::string media_;
    static std::vector<std::string> sources_;
    static std::vector<std::string> contentFiles_;
    static std::vector<ITrack*> sourceTracks_;
};

test_support::TempFolder* CardEndToEnd::folder_ = nullptr;
fat_test::CardImage* CardEndToEnd::image_ = nullptr;
CardSession* CardEndToEnd::session_ = nullptr;
Faults* CardEndToEnd::faults_ = nullptr;
std::string CardEndToEnd::media_;
std::vector<std::string> CardEndToEnd::sources_;
std::vector<std::string> CardEndToEnd::contentFiles_;
std::vector<ITrack*> CardEndToEnd::sourceTracks_;

}  // namespace

namespace {

TEST_F(CardEndToEnd, ACheckOutFillsANewCardPlaylistWithTheTitlesTracksAndTexts)
{
    HRESULT made = E_FAIL;
    ITitle* playlist = NewPlaylist("Card Mix", &made);
    ASSERT_EQ(made, S_OK);
    ASSERT_EQ(Get(playlist, &ITitle::GetPackagePath), CardReference(session_->device, 1));
    size_t from = 0;
    int32_t code = 0;
    const size_t before = session_->listener.heard.size();
    ASSERT_EQ(session_->library->StartCheckOut(playlist, sourceTracks_.data(), 3), S_OK);
    // Nothing reaches the listeners inside the start: the end comes through the message queue.
    EXPECT_EQ(session_->listener.heard.size(), before);
    from = before;
    ASSERT_TRUE(session_->WaitForJobEnd(from, &code)) << "refused with " << code;
    session_->library->EndCheckOut(0, 0);
    std::vector<int32_t> progressOf;  // the track each progress event names, in order
    for (size_t i = from; i < session_->listener.heard.size(); ++i) {
        EXPECT_EQ(session_->listener.threads[i], session_->guiThread) << "event " << session_->listener.heard[i].id;
        if (session_->listener.heard[i].id == kEventProgress) {
            const auto progress = session_->listener.heard[i].As<EventProgressRecord>();
            progressOf.push_back(progress.code);
            EXPECT_LE(progress.value, 100);
        }
    }
    // The card plug-in reports each track's start and end at least.
    EXPECT_TRUE(std::is_sorted(progressOf.begin(), progressOf.end()));
    for (int32_t track = 1; track <= 3; ++track)
        EXPECT_NE(std::find(progressOf.begin(), progressOf.end(), track), progressOf.end()) << track;
    EXPECT_EQ(session_->listener.heard.back().id, kEventJobFinished);
    EXPECT_EQ(session_->listener.heard.back().As<EventFinishedRecord>().outcome, kFinishedNormal);

    const std::vector<std::string> expected = {
        "playlist\t0\t",
        "track\t1\tTone One\tSox & Co",
        "track\t2\t" + kJapaneseUtf8 + "\tSox & Co",
        "track\t3\tTone Three\tSox & Co",
        "playlist\t1\tCard Mix",
        "track\t1\tTone One\tSox & Co",
        "track\t2\t" + kJapaneseUtf8 + "\tSox & Co",
        "track\t3\tTone Three\tSox & Co",
    };
    EXPECT_EQ(Card(), expected);
    const std::string files = CardFiles();
    for (const char* name : {"AOB001   SA1", "AOB002   SA1", "AOB003   SA1"})
        EXPECT_NE(files.find(name), std::string::npos) << files;
    EXPECT_EQ(files.find("TMP"), std::string::npos) << files;
    const auto fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    playlist->Release();
}

TEST_F(CardEndToEnd, TheCardsListAndPlaylistsAreTitlesOfItsSource)
{
    ASSERT_TRUE(EnsureCardMix());
    int32_t before = 0;
    session_->library->GetTitleCount(&before);
    int32_t cookie = 0;
    ASSERT_EQ(session_->library->OpenSource("", kSourceCard, session_->device, &cookie), S_OK);
    int32_t after = 0;
    session_->library->GetTitleCount(&after);
    ASSERT_EQ(after, before + 2);
    ITitle* all = nullptr;
    ITitle* mix = nullptr;
    session_->library->GetTitle(before, &all);
    session_->library->GetTitle(before + 1, &mix);
    int32_t kind = 0;
    all->GetKind(&kind);
    EXPECT_EQ(kind, 2);
    mix->GetKind(&kind);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(Get(mix, &ITitle::GetName), "Card Mix");
    EXPECT_EQ(Get(mix, &ITitle::GetPackagePath), CardReference(session_->device, 1));
    for (ITitle* title : {all, mix}) {
        int32_t count = 0;
        title->GetTrackCount(&count);
        ASSERT_EQ(count, 3);
        for (int32_t i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            ITrack* track = nullptr;
            title->GetTrackAt(i, &track);
            EXPECT_EQ(Get(track, &ITrack::GetName), kSourceNames[i - 1]);
            EXPECT_EQ(Get(track, &ITrack::GetArtist), "Sox & Co");
            EXPECT_EQ(Get(track, &ITrack::GetAudioCel), CardReference(session_->device, static_cast<uint32_t>(i)));
            int32_t type = -1, duration = 0;
            EXPECT_EQ(track->GetContentType(&type), S_OK);
            EXPECT_EQ(type, kAspKindCardTrack);
            track->GetDuration(&duration);
            EXPECT_NEAR(duration, 1500, 100);
        }
    }
    // The playlist as read is what the card holds: writing it back changes nothing.
    const std::vector<std::string> card = Card();
    EXPECT_EQ(mix->UpdateOnCard(0), S_OK);
    EXPECT_EQ(Card(), card);
    // The list of all tracks takes a name of its own; its tracks stay as they are.
    all->SetName("All of it");
    EXPECT_EQ(all->UpdateOnCard(0), S_OK);
    std::vector<std::string> named = card;
    named[0] = "playlist\t0\tAll of it";
    EXPECT_EQ(Card(), named);
    session_->library->CloseSource(cookie);
    session_->library->GetTitleCount(&after);
    EXPECT_EQ(after, before);
    // A drive without a card is a source without titles.
    EXPECT_EQ(session_->library->OpenSource("Q:", kSourceCard, 0, &cookie), S_OK);
    session_->library->GetTitleCount(&after);
    EXPECT_EQ(after, before);
}

TEST_F(CardEndToEnd, ACardReadTwiceSharesItsPlayersUntilTheLastTitleHoldingThemGoes)
{
    // The titles hold their tracks' card players: a second reading of the card plays through the players
    // of the first, closing the first reading leaves the second playing, and closing both takes the
    // players and their labels away.
    ASSERT_TRUE(EnsureCardMix());
    int32_t before = 0;
    session_->library->GetTitleCount(&before);
    int32_t first = 0, second = 0;
    ASSERT_EQ(session_->library->OpenSource("", kSourceCard, session_->device, &first), S_OK);
    ASSERT_EQ(session_->library->OpenSource("", kSourceCard, session_->device, &second), S_OK);
    const std::string reference = CardReference(session_->device, 1);
    intptr_t player = 0;
    session_->library->FindName(reference.c_str(), &player);
    ASSERT_NE(player, 0);

    session_->library->CloseSource(first);
    ITitle* all = nullptr;
    session_->library->GetTitle(before, &all);
    ASSERT_NE(all, nullptr);
    ITrack* track = nullptr;
    ASSERT_EQ(all->GetTrackAt(1, &track), S_OK);
    intptr_t found = 0;
    session_->library->FindName(reference.c_str(), &found);
    EXPECT_EQ(found, player);
    int32_t type = -1;
    EXPECT_EQ(track->GetContentType(&type), S_OK);
    EXPECT_EQ(type, kAspKindCardTrack);

    session_->library->CloseSource(second);
    session_->library->FindName(reference.c_str(), &found);
    EXPECT_EQ(found, 0);
}

TEST_F(CardEndToEnd, ARefusalAtEachStepEndsWithItsCodeAndLeavesTheCatalogueAsItWas)
{
    struct Case {
        Step step;
        uint32_t code;
        int skip;
    };
    const Case cases[] = {
        {Step::kBeginTransfer, kPdBusy, 0},
        {Step::kStartTransferProgress, kPdOutOfMemory, 0},
        {Step::kOpenTransferPackage, kPdNotPrepared, 0},
        {Step::kImportPackageEntriesFromFile, kPdWriteProtected, 0},
        {Step::kWriteTransferTrack, kPdNoCard, 0},
        // Later tracks: the first tracks are on the card before the refusal.
        {Step::kImportPackageEntriesFromFile, kPdNoCard, 2},
    };
    ITitle* playlist = NewPlaylist("Refusals");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        SCOPED_TRACE(c.skip);
        const std::vector<std::string> card = Card();
        *faults_ = Faults{};
        faults_->step = c.step;
        faults_->code = c.code;
        faults_->skip = c.skip;
        int32_t code = 0;
        EXPECT_FALSE(CheckOut(playlist, &code));
        EXPECT_EQ(code, static_cast<int32_t>(c.code));
        *faults_ = Faults{};
        const std::vector<std::string> after = Card();
        if (c.skip == 0) {
            EXPECT_EQ(after, card);
        } else {
            EXPECT_EQ(after.size(), card.size() + 4u);  // two more tracks in the card's list and the playlist
        }
        const std::string files = CardFiles();
        EXPECT_EQ(files.find("TMP"), std::string::npos) << files;
    }
    // A card that becomes write-protected while the track is committed: the card plug-in's own refusal.
    const std::vector<std::string> card = Card();
    faults_->beforeFinish = [] { session_->reader->SetWriteProtected(true); };
    int32_t code = 0;
    EXPECT_FALSE(CheckOut(playlist, &code));
    EXPECT_NE(code, 0);
    session_->reader->SetWriteProtected(false);
    EXPECT_EQ(Card(), card);
    const auto fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    playlist->DeletePackage();
    playlist->Release();
}

TEST_F(CardEndToEnd, MixedOrCdContentIsRefusedBeforeTheCardIsTouched)
{
    ITitle* playlist = NewPlaylist("Refused");
    struct Case {
        const char* what;
        int32_t firstKind;
        int32_t secondKind;
    };
    for (const Case& c : {Case{"MP3 beside AAC", 2, 1}, Case{"CD tracks", 0, 0}, Case{"WAVE content", 4, 4}}) {
        SCOPED_TRACE(c.what);
        std::vector<ITrack*> tracks;
        std::vector<IAspOperation*> operations;
        std::vector<std::string> labels;
        for (int32_t kind : {c.firstKind, c.secondKind}) {
            const std::string label = "fake-" + std::to_string(tracks.size()) + "-" + c.what;
            labels.push_back(label);
            IAspOperation* operation = test_support::FakeStreamOperation::Make(kind, {});
            session_->library->RegisterName(reinterpret_cast<intptr_t>(operation), label.c_str());
            ITrack* track = CreateCoreObject<ITrack>(10);
            track->Init(session_->library);
            track->SetAudioCel(label.c_str());
            tracks.push_back(track);
            operations.push_back(operation);
        }
        EXPECT_EQ(session_->library->StartCheckOut(playlist, tracks.data(), 2), E_FAIL);
        session_->library->EndCheckOut(0, 0);
        EXPECT_EQ(faults_->beginTransferCalls, 0);
        for (size_t i = 0; i < tracks.size(); ++i) {
            session_->library->UnregisterName(reinterpret_cast<intptr_t>(operations[i]), labels[i].c_str());
            operations[i]->Release();
            tracks[i]->Release();
        }
    }
    // An empty list is refused too.
    EXPECT_EQ(session_->library->StartCheckOut(playlist, nullptr, 0), E_FAIL);
    session_->library->EndCheckOut(0, 0);
    EXPECT_EQ(faults_->beginTransferCalls, 0);
    playlist->DeletePackage();
    playlist->Release();
}

}  // namespace

namespace {

// The played bytes of a card track through the card player operation on the simulated device, played to
// its end. Only what follows this play's own start counts: a stop heard before it (the track's Play stops
// whatever its player still held, and a player released earlier may still report) is no end of this play.
std::vector<uint8_t> PlayOnSimulatedDevice(ITrack* track, CardSession& session)
{
    platform::wave::test::TakePlayedBytes();
    const size_t from = session.listener.heard.size();
    EXPECT_EQ(track->Play(0, 0, -1, 0), S_OK);
    auto end = [&]() -> int32_t {
        bool started = false;
        for (size_t i = from; i < session.listener.heard.size(); ++i) {
            const int32_t id = session.listener.heard[i].id;
            if (id == kEventError || (started && id == kEventTrackEnded))
                return id;
            started = started || id == kEventPlaying;
        }
        return 0;
    };
    for (int round = 0; round < 100000 && end() == 0; ++round) {
        platform::wave::test::WaitForCallbacks();
        platform::test::PumpUntilIdle();
        platform::test::AdvanceClock(20);
    }
    EXPECT_EQ(end(), kEventTrackEnded);
    track->Stop();
    platform::test::PumpUntilIdle();
    return platform::wave::test::TakePlayedBytes();
}

TEST_F(CardEndToEnd, CardTracksPlayTheSourcesPcmThroughTheCardPlayer)
{
    ASSERT_TRUE(EnsureCardMix());
    const char* bin = std::getenv("ORVELLA_BIN_DIR");
    const std::string player = bin != nullptr ? std::string(bin) + "/../bench/asp-play" : "";
    if (player.empty() || access(player.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the player harness is built with the benchmarks, which sanitizer builds leave out";
    const std::vector<std::string> card = Card();
    ASSERT_GE(card.size(), 4u);
    ASSERT_EQ(card[1], "track\t1\tTone One\tSox & Co");

    // The source: the content file as the stream processor's own-format player plays it.
    std::string content = contentFiles_[0];
    std::replace(content.begin(), content.end(), '\\', '/');
    const std::string wav = folder_->File("source.wav");
    ASSERT_TRUE(test_support::RunQuietly(player + " --sim " + wav + " " + content));
    testsupport::WavData source;
    std::string error;
    ASSERT_TRUE(testsupport::ReadWav(wav, &source, &error)) << error;

    platform::clock::UseManualClock();
    IAspOperation* operation = nullptr;
    ITrack* track = CardTrack(1, &operation);
    int32_t type = -1;
    EXPECT_EQ(track->GetContentType(&type), S_OK);
    EXPECT_EQ(type, kAspKindCardTrack);
    const std::vector<uint8_t> played = PlayOnSimulatedDevice(track, *session_);
    const WAVEFORMATEX format = platform::wave::test::LastOpenedFormat();
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.nChannels, 2);
    ASSERT_EQ(played.size(), source.samples.size() * 2);
    EXPECT_EQ(std::memcmp(played.data(), source.samples.data(), played.size()), 0);
    track->Release();
    operation->Close();
    operation->Release();
    platform::test::PumpUntilIdle();
    platform::clock::UseRealClock();
}

TEST_F(CardEndToEnd, ACheckInTakesTheTrackOffTheCardAndEndsAfterItsStart)
{
    ASSERT_TRUE(EnsureCardMix());
    IAspOperation* operation = nullptr;
    ITrack* track = CardTrack(1, &operation);
    const std::vector<std::string> before = Card();
    const size_t from = session_->listener.heard.size();
    ASSERT_EQ(track->StartCardTransfer(), S_OK);
    EXPECT_EQ(session_->listener.heard.size(), from);
    // One job at a time: a second start while the first is held is refused.
    EXPECT_EQ(track->StartCardTransfer(), kZovBusy);
    EXPECT_TRUE(session_->WaitForJobEnd(from));
    EXPECT_EQ(track->AbortJob(), S_OK);
    const std::vector<std::string> after = Card();
    // The track left the card's list and the playlist that held it; its audio object is gone.
    auto cardTracks = [](const std::vector<std::string>& lines) {
        return std::find(lines.begin(), lines.end(), "playlist\t1\tCard Mix") - lines.begin() - 1;
    };
    EXPECT_EQ(cardTracks(after), cardTracks(before) - 1);
    EXPECT_EQ(after.size(), before.size() - 2);
    EXPECT_EQ(std::count(after.begin(), after.end(), "track\t1\tTone One\tSox & Co"), 0);
    EXPECT_EQ(CardFiles().find("AOB001"), std::string::npos);
    EXPECT_EQ(image_->Fsck().exitCode, 0);
    // A library track is no card track.
    EXPECT_EQ(sourceTracks_[0]->StartCardTransfer(), E_INVALIDARG);
    EXPECT_EQ(sourceTracks_[0]->DeleteFromCard(), E_INVALIDARG);
    EXPECT_EQ(sourceTracks_[0]->UpdateCardText(), E_INVALIDARG);
    track->Release();
    operation->Close();
    operation->Release();
}

TEST_F(CardEndToEnd, CardPlaylistsAreMadeRenamedRewrittenAndDeletedThroughTheirTitles)
{
    ASSERT_TRUE(EnsureCardMix());
    const std::vector<std::string> start = Card();
    std::vector<IAspOperation*> operations;
    std::vector<ITrack*> cardTracks;
    for (uint32_t number = 1; number <= 2; ++number) {
        IAspOperation* operation = nullptr;
        cardTracks.push_back(CardTrack(number, &operation));
        operations.push_back(operation);
    }
    const std::string first = start[1].substr(start[1].find('\t', 6) + 1);
    const std::string second = start[2].substr(start[2].find('\t', 6) + 1);

    // Made empty, then filled with both card tracks in play order, then renamed with the texts rewritten.
    ITitle* title = NewPlaylist("Second");
    const std::string reference = Get(title, &ITitle::GetPackagePath);
    ASSERT_TRUE(zov::IsCardUrl(reference));
    title->AddTrack(cardTracks[1]);
    title->AddTrack(cardTracks[0]);
    title->AddTrack(sourceTracks_[0]);  // not on the card: passed over
    ASSERT_EQ(title->UpdateOnCard(0), S_OK);
    std::vector<std::string> card = Card();
    auto playlistAt = [&](const std::string& name) {
        return std::find(card.begin(), card.end(), "playlist\t" + std::string(name)) - card.begin();
    };
    uint32_t device = 0, number = 0;
    zov::ParseCardUrl(reference, &device, &number);
    const auto at = playlistAt(std::to_string(number) + "\tSecond");
    ASSERT_LT(static_cast<size_t>(at) + 2, card.size());
    EXPECT_EQ(card[at + 1], "track\t1\t" + second);
    EXPECT_EQ(card[at + 2], "track\t2\t" + first);
    title->SetName("Renamed");
    cardTracks[0]->SetName("New Name");
    ASSERT_EQ(title->UpdateOnCard(1), S_OK);
    card = Card();
    const auto renamed = playlistAt(std::to_string(number) + "\tRenamed");
    ASSERT_LT(static_cast<size_t>(renamed) + 2, card.size());
    // The card's texts are the track's own now: a name and no artist.
    EXPECT_EQ(card[renamed + 2], "track\t2\tNew Name\t");

    // A refused insert on the way takes out what it inserted and leaves the old entries.
    title->RemoveTrack(cardTracks[1]);
    title->AddTrack(cardTracks[1]);  // now: first, second
    const std::vector<std::string> beforeRewrite = Card();
    faults_->step = Step::kInsertPlaylistTrack;
    faults_->code = kPdCardChanged;
    faults_->skip = 1;
    EXPECT_EQ(title->UpdateOnCard(0), static_cast<HRESULT>(kPdCardChanged));
    *faults_ = Faults{};
    EXPECT_EQ(Card(), beforeRewrite);
    ASSERT_EQ(title->UpdateOnCard(0), S_OK);
    card = Card();
    EXPECT_EQ(card[renamed + 1], "track\t1\tNew Name\t");

    // A refused name keeps an existing playlist, even an empty one.
    ITitle* empty = NewPlaylist("Empty");
    const std::string emptyReference = Get(empty, &ITitle::GetPackagePath);
    const std::vector<std::string> withEmpty = Card();
    faults_->step = Step::kSetPlaylistText;
    faults_->code = kPdWriteProtected;
    EXPECT_EQ(empty->UpdateOnCard(0), static_cast<HRESULT>(kPdWriteProtected));
    EXPECT_EQ(Card(), withEmpty);
    EXPECT_EQ(Get(empty, &ITitle::GetPackagePath), emptyReference);
    // ...while a playlist made by the refused call goes again, and the title does not name it.
    HRESULT made = S_OK;
    ITitle* refused = NewPlaylist("Refused", &made);
    *faults_ = Faults{};
    EXPECT_EQ(made, static_cast<HRESULT>(kPdWriteProtected));
    EXPECT_EQ(Card(), withEmpty);
    EXPECT_EQ(Get(refused, &ITitle::GetPackagePath), "");
    EXPECT_EQ(refused->UpdateOnCard(0), E_INVALIDARG);

    // The last refused track text is answered after every track was tried.
    faults_->step = Step::kSetTrackText;
    faults_->code = kPdNoCard;
    faults_->skip = 1;
    EXPECT_EQ(title->UpdateOnCard(1), static_cast<HRESULT>(kPdNoCard));
    *faults_ = Faults{};

    // Deleted: the playlists go from the card, the titles keep no reference; the tracks stay on the card.
    EXPECT_EQ(empty->DeletePackage(), S_OK);
    EXPECT_EQ(Get(empty, &ITitle::GetPackagePath), "");
    EXPECT_EQ(title->DeletePackage(), S_OK);
    EXPECT_EQ(Get(title, &ITitle::GetPackagePath), "");
    EXPECT_EQ(title->DeletePackage(), E_INVALIDARG);
    card = Card();
    auto playlists = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("playlist", 0) == 0; });
    };
    EXPECT_EQ(playlists(card), playlists(start));
    EXPECT_EQ(image_->Fsck().exitCode, 0);
    // Other kinds of title have no card playlist.
    ITitle* library = CreateCoreObject<ITitle>(6);
    library->Init(session_->library, 0, 0, "");
    EXPECT_EQ(library->CreateOnCard(session_->device, 0), E_FAIL);
    EXPECT_EQ(library->UpdateOnCard(0), E_FAIL);
    library->Release();
    for (ITitle* t : {title, empty, refused})
        t->Release();
    for (size_t i = 0; i < cardTracks.size(); ++i) {
        cardTracks[i]->Release();
        operations[i]->Close();
        operations[i]->Release();
    }
}

// A card track leaves the card with its pictures and private file; its neighbour keeps its own.
TEST_F(CardEndToEnd, DeletingACardTrackTakesItsPicturesAndPrivateFileOffTheCard)
{
    ASSERT_TRUE(EnsureCardMix());
    // Tracks of a playlist of their own, so that the card tracks of the other cases stay.
    ITitle* playlist = NewPlaylist("Extras");
    int32_t code = 0;
    const bool checkedOut = CheckOut(playlist, &code);
    playlist->Release();
    ASSERT_TRUE(checkedOut) << code;
    const CatalogControlInterface* catalog = session_->Catalog();
    const TrackExtrasControlInterface* extras = session_->TrackExtras();
    PD_DeviceInfo* device = session_->DeviceInfo();
    ASSERT_TRUE(catalog != nullptr && extras != nullptr && device != nullptr);
    PD_Handle all = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(catalog->GetCatalog(device, &all), 0u);
    ASSERT_EQ(catalog->GetPlaylistTrackCount(all, &count), 0u);
    ASSERT_GE(count, 2u);
    PD_Handle doomed = nullptr, neighbour = nullptr;
    ASSERT_EQ(catalog->GetPlaylistTrack(all, count - 1, &doomed), 0u);
    ASSERT_EQ(catalog->GetPlaylistTrack(all, count, &neighbour), 0u);

    // Pictures and a private file for both tracks, through the module's own copies.
    std::string jpeg(3000, '\x5A');
    jpeg[0] = '\xFF';
    jpeg[1] = '\xD8';
    const std::string own = folder_->File("own.jpg"), other = folder_->File("other.jpg"), notes = folder_->File("notes.bin");
    fat_test::WriteWholeFile(own, jpeg);
    fat_test::WriteWholeFile(other, jpeg + "more");
    fat_test::WriteWholeFile(notes, "private notes");
    PD_PictureRecord records[2] = {};
    const char* doomedPictures[] = {own.c_str(), other.c_str()};
    const char* neighbourPictures[] = {other.c_str()};
    ASSERT_EQ(extras->AddTrackPictures(doomed, 1, 2, records, doomedPictures), 0u);
    ASSERT_EQ(extras->AddTrackPictures(neighbour, 1, 1, records, neighbourPictures), 0u);
    ASSERT_EQ(extras->ImportTrackPrivateFile(doomed, 1, notes.c_str()), 0u);
    ASSERT_EQ(extras->ImportTrackPrivateFile(neighbour, 1, notes.c_str()), 0u);
    auto filesOf = [&](PD_Handle track) {
        std::vector<std::string> files;
        uint32_t parts[8] = {}, pictureCount = 0, partCount = 0;
        PD_PictureRecord pictures[20] = {};
        EXPECT_EQ(extras->GetTrackFileCount(track, &partCount), 0u);
        EXPECT_EQ(extras->GetTrackFileNumbers(track, partCount, parts), 0u);
        EXPECT_EQ(extras->GetTrackPictureCount(track, &pictureCount), 0u);
        EXPECT_EQ(extras->GetTrackPictureList(track, pictureCount, pictures), 0u);
        char name[64];
        for (uint32_t i = 0; i < partCount; ++i) {
            std::snprintf(name, sizeof name, "%c:\\SD_AUDIO\\AOB%03u.SA1", kCardLetter, parts[i]);
            files.push_back(name);
            std::snprintf(name, sizeof name, "%c:\\private\\TALVERON\\QUOR\\V1.0\\CRF%03u.crn", kCardLetter, parts[i]);
            files.push_back(name);
        }
        for (uint32_t i = 0; i < pictureCount; ++i) {
            std::snprintf(name, sizeof name, "%c:\\SD_AUDIO\\POB%03u.JPG", kCardLetter, pictures[i].words[0]);
            files.push_back(name);
        }
        return files;
    };
    const std::vector<std::string> doomedFiles = filesOf(doomed), neighbourFiles = filesOf(neighbour);
    ASSERT_EQ(doomedFiles.size(), 4u);
    ASSERT_EQ(neighbourFiles.size(), 3u);
    for (const std::string& file : doomedFiles)
        ASSERT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;

    const std::vector<std::string> before = Card();
    IAspOperation* operation = nullptr;
    ITrack* track = CardTrack(count - 1, &operation);
    ASSERT_EQ(track->DeleteFromCard(), S_OK);
    for (const std::string& file : doomedFiles)
        EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
    for (const std::string& file : neighbourFiles)
        EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
    // The track left the card's list and the playlist that held it.
    EXPECT_EQ(Card().size(), before.size() - 2);
    uint32_t left = 0;
    ASSERT_EQ(catalog->GetCatalog(device, &all), 0u);
    ASSERT_EQ(catalog->GetPlaylistTrackCount(all, &left), 0u);
    EXPECT_EQ(left, count - 1);
    EXPECT_EQ(image_->Fsck().exitCode, 0) << image_->Fsck().output;
    track->Release();
    operation->Close();
    operation->Release();
}

TEST_F(CardEndToEnd, DeletingTheContentOfAReadOnlyFileAnswersAccessDeniedAndKeepsIt)
{
    // A content file of its own in a folder of its own: the shared sources stay as they are.
    const std::string own = folder_->File("deleted");
    ASSERT_TRUE(std::filesystem::create_directory(own));
    std::string file;
    ASSERT_TRUE(Import(own, sources_[2], "Tone Gone", &file));
    int32_t cookie = 0;
    ASSERT_EQ(session_->library->OpenSource(own.c_str(), kSourceOwnFiles, 0, &cookie), S_OK);
    ITitle* title = nullptr;
    ITrack* track = nullptr;
    ASSERT_EQ(session_->library->FindTitleByName("Tone Gone", &title), S_OK);
    ASSERT_EQ(title->GetTrackAt(1, &track), S_OK);
    uint8_t packageId[32], blockId[32];
    ASSERT_TRUE(zov::ParsePackUrl(Get(track, &ITrack::GetAudioCel), packageId, 32, blockId, 32));
    const DWORD attributes = GetFileAttributesA(file.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), attributes | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(track->DeleteContent(0), static_cast<HRESULT>(ERROR_ACCESS_DENIED));
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(track->DeleteContent(1), S_OK);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // Now that the file is gone the deletion answers the system's code.
    EXPECT_EQ(track->DeleteContent(1), static_cast<HRESULT>(ERROR_FILE_NOT_FOUND));
    session_->library->CloseSource(cookie);
}

}  // namespace

namespace {

// The frequency of the sine in 16-bit stereo PCM played at `rate`: the left channel's rising crossings
// of zero per second, with a margin that keeps the encoder's quiet lead-in and tail from counting.
double ToneFrequency(const std::vector<uint8_t>& pcm, uint32_t rate)
{
    constexpr int kMargin = 1000;
    bool below = false;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t frame = 0; frame + 4 <= pcm.size(); frame += 4) {
        int16_t left = 0;
        std::memcpy(&left, &pcm[frame], sizeof left);
        if (left < -kMargin) {
            below = true;
        } else if (left > kMargin && below) {
            below = false;
            if (crossings++ == 0)
                first = frame / 4;
            last = frame / 4;
        }
    }
    return crossings < 2 ? 0.0 : static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

// The tone sox made for source `i`.
double ToneOfSource(size_t i)
{
    return 330.0 + 220.0 * static_cast<double>(i);
}

// The ways a playlist or track leaves the card through the core.
enum class Deletion { kPlaylist, kDeleteFromCard, kCheckIn };

std::string DeletionName(const ::testing::TestParamInfo<Deletion>& info)
{
    switch (info.param) {
    case Deletion::kPlaylist:
        return "PlaylistDeleted";
    case Deletion::kDeleteFromCard:
        return "TrackDeletedFromCard";
    case Deletion::kCheckIn:
        return "TrackCheckedIn";
    }
    return "Unknown";
}

// Card references name a playlist or track by its place on the card, and a deletion moves the places
// after it. Six card tracks, the playlist "Card Mix" holding all of them and three playlists made
// through titles (A: tracks 1 2; B: 3 4 5; C: 6 1 3 5), each held by the titles and tracks of two
// readings of the card: after one deletion every other holder still reaches its own playlist or track,
// and the holders of what went reach nothing.
class CardReferencesAfterADeletion : public CardEndToEnd, public ::testing::WithParamInterface<Deletion> {
protected:
    // The titles and tracks a reading of the card through its content source gives: the list of all
    // tracks, then its playlists in order.
    struct Reading {
        int32_t cookie = 0;
        ITitle* all = nullptr;
        std::vector<ITitle*> playlists;
        std::vector<ITrack*> tracks;
    };

    static Reading ReadCard()
    {
        Reading reading;
        int32_t before = 0, after = 0;
        session_->library->GetTitleCount(&before);
        EXPECT_EQ(session_->library->OpenSource("", kSourceCard, session_->device, &reading.cookie), S_OK);
        session_->library->GetTitleCount(&after);
        for (int32_t i = before; i < after; ++i) {
            ITitle* title = nullptr;
            session_->library->GetTitle(i, &title);
            if (i == before)
                reading.all = title;
            else
                reading.playlists.push_back(title);
        }
        int32_t count = 0;
        if (reading.all != nullptr)
            reading.all->GetTrackCount(&count);
        for (int32_t k = 1; k <= count; ++k) {
            ITrack* track = nullptr;
            reading.all->GetTrackAt(k, &track);
            reading.tracks.push_back(track);
        }
        return reading;
    }

    // The card as the card-list harness prints it from the image; in process through the same listing
    // where the harness is not built (sanitizer trees leave the benchmarks out).
    static std::vector<std::string> ListedCard()
    {
        const char* bin = std::getenv("ORVELLA_BIN_DIR");
        const std::string tool = bin != nullptr ? std::string(bin) + "/../bench/card-list" : "";
        if (tool.empty() || access(tool.c_str(), X_OK) != 0)
            return Card();
        // The harness takes the card access library for itself: a lock of its own, not this process's.
        const fat_test::ToolResult listed = fat_test::RunTool(
            {"env", "ORVELLA_CARD_LOCK=" + folder_->File("card-list.lock"), tool, image_->Path()});
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        std::vector<std::string> lines;
        size_t from = 0;
        for (size_t end = listed.output.find('\n'); end != std::string::npos; end = listed.output.find('\n', from)) {
            lines.push_back(listed.output.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }
};

TEST_P(CardReferencesAfterADeletion, EveryOtherHeldPlaylistAndTrackStillNamesItsOwn)
{
    // Six card tracks in "Card Mix".
    ITitle* mix = NewPlaylist("Card Mix");
    int32_t code = 0;
    ASSERT_TRUE(CheckOut(mix, &code)) << code;
    ASSERT_TRUE(CheckOut(mix, &code)) << code;
    mix->Release();
    Reading first = ReadCard();
    ASSERT_EQ(first.tracks.size(), 6u);
    ASSERT_EQ(first.playlists.size(), 1u);

    // The three playlists, made through titles from the first reading's tracks (0-based).
    const std::vector<std::vector<size_t>> members = {{0, 1}, {2, 3, 4}, {5, 0, 2, 4}};
    const char* const names[] = {"A", "B", "C"};
    std::vector<ITitle*> made;
    for (size_t p = 0; p < members.size(); ++p) {
        made.push_back(NewPlaylist(names[p]));
        for (size_t k : members[p])
            made.back()->AddTrack(first.tracks[k]);
        ASSERT_EQ(made.back()->UpdateOnCard(0), S_OK);
        ASSERT_EQ(Get(made.back(), &ITitle::GetPackagePath), CardReference(session_->device, 2 + p));
    }
    Reading second = ReadCard();
    ASSERT_EQ(second.tracks.size(), 6u);
    ASSERT_EQ(second.playlists.size(), 4u);

    // One deletion: playlist A, or the second track.
    const Deletion deletion = GetParam();
    constexpr size_t kDoomedTrack = 1;
    switch (deletion) {
    case Deletion::kPlaylist:
        ASSERT_EQ(made[0]->DeletePackage(), S_OK);
        break;
    case Deletion::kDeleteFromCard:
        ASSERT_EQ(first.tracks[kDoomedTrack]->DeleteFromCard(), S_OK);
        break;
    case Deletion::kCheckIn: {
        const size_t from = session_->listener.heard.size();
        ASSERT_EQ(first.tracks[kDoomedTrack]->StartCardTransfer(), S_OK);
        EXPECT_TRUE(session_->WaitForJobEnd(from));
        EXPECT_EQ(first.tracks[kDoomedTrack]->AbortJob(), S_OK);
        break;
    }
    }
    const bool trackGone = deletion != Deletion::kPlaylist;

    // What went is named by none of its holders any more.
    if (trackGone) {
        for (const Reading* reading : {&first, &second}) {
            ITrack* doomed = reading->tracks[kDoomedTrack];
            EXPECT_EQ(Get(doomed, &ITrack::GetAudioCel), "");
            EXPECT_EQ(doomed->DeleteFromCard(), E_INVALIDARG);
            EXPECT_EQ(doomed->UpdateCardText(), E_INVALIDARG);
        }
    } else {
        for (ITitle* holder : {made[0], second.playlists[1]}) {
            EXPECT_EQ(Get(holder, &ITitle::GetPackagePath), "");
            EXPECT_EQ(holder->UpdateOnCard(1), E_INVALIDARG);
            EXPECT_EQ(holder->DeletePackage(), E_INVALIDARG);
        }
    }

    // Every other track of both readings takes a new name onto the card through its own reference.
    for (const Reading* reading : {&first, &second}) {
        for (size_t k = 0; k < reading->tracks.size(); ++k) {
            if (trackGone && k == kDoomedTrack)
                continue;
            SCOPED_TRACE(k);
            ITrack* track = reading->tracks[k];
            int32_t type = -1;
            EXPECT_EQ(track->GetContentType(&type), S_OK);
            EXPECT_EQ(type, kAspKindCardTrack);
            track->SetName(("Renamed " + std::to_string(k + 1)).c_str());
            EXPECT_EQ(track->UpdateCardText(), S_OK);
        }
    }
    // Every other playlist title writes its name and entries again, with its tracks' texts; the lists of
    // all tracks name the card's catalogue, which no deletion moves.
    for (const Reading* reading : {&first, &second})
        EXPECT_EQ(Get(reading->all, &ITitle::GetPackagePath), CardReference(session_->device, 0xFFFFFFFFu));
    std::vector<ITitle*> held = {first.all,  second.all, first.playlists[0], second.playlists[0], made[1],
                                 second.playlists[2], made[2], second.playlists[3]};
    if (trackGone) {
        held.push_back(made[0]);
        held.push_back(second.playlists[1]);
    }
    for (size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(Get(held[i], &ITitle::GetName));
        EXPECT_EQ(held[i]->UpdateOnCard(1), S_OK);
    }

    // The card: every track under its own new name, every playlist with its own entries.
    auto expected = [&](bool withC) {
        std::vector<size_t> order;  // the card's tracks, as indexes of the readings' tracks
        for (size_t k = 0; k < 6; ++k) {
            if (!trackGone || k != kDoomedTrack)
                order.push_back(k);
        }
        auto lines = [&](std::vector<std::string>& out, const std::string& head, const std::vector<size_t>& tracks) {
            out.push_back(head);
            size_t n = 0;
            for (size_t k : tracks) {
                if (trackGone && k == kDoomedTrack)
                    continue;
                out.push_back("track\t" + std::to_string(++n) + "\tRenamed " + std::to_string(k + 1) + "\tSox & Co");
            }
        };
        std::vector<std::string> card;
        lines(card, "playlist\t0\t", order);
        lines(card, "playlist\t1\tCard Mix", order);
        size_t number = 2;
        for (size_t p = 0; p < members.size(); ++p) {
            if ((p == 0 && !trackGone) || (p == 2 && !withC))
                continue;
            lines(card, "playlist\t" + std::to_string(number++) + "\t" + names[p], members[p]);
        }
        return card;
    };
    EXPECT_EQ(ListedCard(), expected(true));

    // The tracks after the one that went play their own tones through the players of their new places:
    // the third track (the third source) now through the player the deleted second one had.
    if (trackGone) {
        platform::clock::UseManualClock();
        for (const size_t k : {size_t{2}, size_t{4}}) {
            SCOPED_TRACE(k);
            const std::vector<uint8_t> played = PlayOnSimulatedDevice(first.tracks[k], *session_);
            const WAVEFORMATEX format = platform::wave::test::LastOpenedFormat();
            ASSERT_EQ(format.nChannels, 2);
            EXPECT_NEAR(ToneFrequency(played, format.nSamplesPerSec), ToneOfSource(k % 3), 10.0);
            // A player lets go of the card's one track reader when its engine is released, a while after
            // the stop.
            platform::test::AdvanceClock(1500);
            platform::test::PumpUntilIdle();
        }
        platform::clock::UseRealClock();
    }

    // C's title still deletes its own playlist, and its other holder lets go of it.
    EXPECT_EQ(made[2]->DeletePackage(), S_OK);
    EXPECT_EQ(Get(second.playlists[3], &ITitle::GetPackagePath), "");
    EXPECT_EQ(ListedCard(), expected(false));
    const auto fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

    for (ITitle* title : made)
        title->Release();
    session_->library->CloseSource(second.cookie);
    session_->library->CloseSource(first.cookie);
}

INSTANTIATE_TEST_SUITE_P(Deletions, CardReferencesAfterADeletion,
                         ::testing::Values(Deletion::kPlaylist, Deletion::kDeleteFromCard, Deletion::kCheckIn),
                         DeletionName);

}  // namespace
