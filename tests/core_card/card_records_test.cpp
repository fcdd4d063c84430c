// The records the core hands the card plug-in, seen by a recording catalog: the playlist name record and
// the card track text record, and what the core makes of interface requests that hand out no table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "card_device.h"
#include "content_library.h"
#include "core/events/card_services.h"
#include "core/util/bstr_text.h"
#include "core_factories.h"
#include "job_records.h"
#include "tests/support/core/fake_stream_operation.h"
#include "tests/support/core/unimplemented_content.h"
#include "tests/support/temp_folder.h"
#include "zov_result.h"

namespace {

// What one text call of the core delivered. The codes start at 0xEE, a value no test expects, so a
// code that was not delivered shows up in the comparison.
struct Recorded {
    std::vector<uint8_t> text;
    std::vector<uint8_t> single;
    std::vector<uint8_t> doubled;
    uint8_t code1 = 0xEE;
    uint8_t code2 = 0xEE;
    int calls = 0;
};

Recorded g_playlist;
Recorded g_track;
int g_answer = 1;  // what the interface requests answer
// Returned by GetDeviceInfo, which fills its out pointer either way; a nonzero value makes the
// device lookup fail.
uint32_t g_deviceInfoAnswer = 0;
PD_DeviceInfo g_device{};
// Only its address matters: one non-null handle serves as catalog, playlist and track, and the
// fakes never look at it.
int g_handleTarget = 0;
PD_Handle Handle() { return &g_handleTarget; }

uint32_t GetDeviceInfo(uint32_t, PD_DeviceInfo** out)
{
    *out = &g_device;
    return g_deviceInfoAnswer;
}

uint32_t GetCatalog(PD_DeviceInfo*, PD_Handle* out)
{
    *out = Handle();
    return 0;
}

uint32_t GetPlaylistCount(PD_DeviceInfo*, uint32_t* out)
{
    *out = 0;
    return 0;
}

uint32_t GetHandle(PD_DeviceInfo*, uint32_t, PD_Handle* out)
{
    *out = Handle();
    return 0;
}

uint32_t CreatePlaylist(PD_DeviceInfo*, uint32_t, PD_Handle* out)
{
    *out = Handle();
    return 0;
}

uint32_t SetPlaylistText(PD_Handle, uint32_t size, const uint8_t* text, uint8_t code1, uint8_t code2)
{
    g_playlist.text.assign(text, text + size);
    g_playlist.code1 = code1;
    g_playlist.code2 = code2;
    ++g_playlist.calls;
    return 0;
}

uint32_t GetPlaylistTrackCount(PD_Handle, uint32_t* out)
{
    *out = 0;
    return 0;
}

uint32_t DeletePlaylist(PD_Handle)
{
    return 0;
}

uint32_t GetPlaylistTrack(PD_Handle, uint32_t, PD_Handle* out)
{
    *out = Handle();
    return 0;
}

uint32_t SetTrackText(PD_Handle, uint32_t size, const uint8_t* text, CatalogControlInterface::Positions p1,
                      CatalogControlInterface::Positions p2, uint8_t code1, uint8_t code2)
{
    g_track.text.assign(text, text + size);
    g_track.single.assign(p1.offsets, p1.offsets + 20);
    g_track.doubled.assign(p2.offsets, p2.offsets + 20);
    g_track.code1 = code1;
    g_track.code2 = code2;
    ++g_track.calls;
    return 0;
}

// The calls of a card track's removal, in order.
std::vector<std::string> g_removal;

uint32_t SelectCatalog(PD_Handle)
{
    g_removal.push_back("select");
    return 0;
}

uint32_t DeleteCardTrack(PD_Handle)
{
    g_removal.push_back("delete track");
    return 0;
}

uint32_t GetTrackPictureCount(PD_Handle, uint32_t* out)
{
    *out = 2;
    return 0;
}

uint32_t GetTrackPictureList(PD_Handle, uint32_t count, PD_PictureRecord* out)
{
    // For the two pictures announced above this gives 7 and 8, distinct numbers that show in
    // g_removal which records were passed on, and in what order.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = PD_PictureRecord{{7 + i}};
    return 0;
}

uint32_t GetTrackFileCount(PD_Handle, uint32_t* out)
{
    *out = 1;
    return 0;
}

uint32_t GetTrackFileNumbers(PD_Handle, uint32_t count, uint32_t* out)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = 12 + i;
    return 0;
}

uint32_t DeleteTrackPrivateFiles(PD_DeviceInfo*, uint32_t count, const uint32_t* numbers)
{
    // Reads the first number without a look at count, so the core must pass at least one;
    // GetTrackFileCount announces exactly one.
    g_removal.push_back("private files " + std::to_string(count) + ":" + std::to_string(numbers[0]));
    return 0;
}

uint32_t DeleteTrackPictures(PD_DeviceInfo*, uint32_t count, const PD_PictureRecord* pictures)
{
    g_removal.push_back("pictures " + std::to_string(count) + ":" + std::to_string(pictures[0].words[0]) + "," +
                        std::to_string(pictures[1].words[0]));
    return 0;
}

TrackExtrasControlInterface MakeExtras()
{
    TrackExtrasControlInterface table{};
    table.GetTrackPictureCount = &GetTrackPictureCount;
    table.GetTrackPictureList = &GetTrackPictureList;
    table.GetTrackFileCount = &GetTrackFileCount;
    table.GetTrackFileNumbers = &GetTrackFileNumbers;
    table.DeleteTrackPrivateFiles = &DeleteTrackPrivateFiles;
    table.DeleteTrackPictures = &DeleteTrackPictures;
    return table;
}

DeviceControlInterface MakeDevice()
{
    DeviceControlInterface table{};
    table.GetDeviceInfo = &GetDeviceInfo;
    return table;
}

CatalogControlInterface MakeCatalog()
{
    CatalogControlInterface table{};
    table.GetCatalog = &GetCatalog;
    table.GetPlaylistCount = &GetPlaylistCount;
    table.GetPlaylist = &GetHandle;
    table.CreatePlaylist = &CreatePlaylist;
    table.SetPlaylistText = &SetPlaylistText;
    table.DeletePlaylist = &DeletePlaylist;
    table.GetPlaylistTrackCount = &GetPlaylistTrackCount;
    table.GetPlaylistTrack = &GetPlaylistTrack;
    table.SetTrackText = &SetTrackText;
    table.SelectCatalog = &SelectCatalog;
    table.DeleteCardTrack = &DeleteCardTrack;
    return table;
}

const DeviceControlInterface kDevice = MakeDevice();
const CatalogControlInterface kCatalog = MakeCatalog();
const TrackExtrasControlInterface kExtras = MakeExtras();

// Gives the table only when g_answer is 1, otherwise null with that answer, so one variable makes
// all the interfaces fail together.
int Request(const void* table, void** out)
{
    *out = g_answer == 1 ? const_cast<void*>(table) : nullptr;
    return g_answer;
}

int DeviceRequest(int, void** out) { return Request(&kDevice, out); }
int CatalogRequest(int, void** out) { return Request(&kCatalog, out); }
int NothingRequest(int, void** out) { return Request(nullptr, out); }
int ExtrasRequest(int, void** out) { return Request(&kExtras, out); }

// Filled by position, so the order must match the fields of zov::CardServices. The first five are
// null and must not be called in these tests; NothingRequest yields no table even when it answers
// 1.
const zov::CardServices kServices = {nullptr,        nullptr,        nullptr,        nullptr,       nullptr,
                                     &DeviceRequest, &NothingRequest, &CatalogRequest, &ExtrasRequest};

// Gives each test a content library over the fake services. Tests release the titles and tracks
// they make; the fixture keeps the operations that CardTrack registers and takes them back at the
// end.
class CardRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The services go in before the library exists, so whatever it or its objects ask for is
        // answered by the fakes.
        ZovCore_UseCardServices(&kServices);
        g_answer = 1;
        g_deviceInfoAnswer = 0;
        g_removal.clear();
        g_playlist = Recorded{};
        g_track = Recorded{};
        library_ = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override
    {
        // Each operation leaves the library's register before its reference is dropped, so the
        // library is not left with a dead pointer. The name must be the one CardTrack used.
        for (IAspOperation* operation : operations_) {
            library_->UnregisterName(reinterpret_cast<intptr_t>(operation), "sdcard://00000001,00000001");
            operation->Release();
        }
        library_->Release();
        ZovCore_UseCardServices(nullptr);
    }

    ITitle* Playlist(const char* romanized, const std::string& name)
    {
        ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
        // The 3 makes a playlist; the list of all tracks in the last test is made with 2. The
        // caller must release the title.
        title->Init(library_, 3, 0, "");
        title->SetRomanizedName(romanized);
        title->SetName(name.c_str());
        return title;
    }

    // A card track: the card player's kind is registered under its card reference.
    ITrack* CardTrack()
    {
        // Registered before SetAudioCel, so the reference can already be resolved to the card
        // kind. The operation is kept for TearDown; the returned track belongs to the caller.
        IAspOperation* operation = test_support::FakeStreamOperation::Make(kAspKindCardTrack, {});
        library_->RegisterName(reinterpret_cast<intptr_t>(operation), "sdcard://00000001,00000001");
        operations_.push_back(operation);
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        track->Init(library_);
        track->SetAudioCel("sdcard://00000001,00000001");
        return track;
    }

    IContentLibrary* library_ = nullptr;
    std::vector<IAspOperation*> operations_;
};

// Checks the 200-byte record by its first bytes and its two codes. In the first case the reading
// fills bytes 0 to 3, a zero ends it at 4, and the six name bytes follow from 5. code1 is 2 with a
// reading and 0 without; code2 is 0x81 when the name is in the record and 0 when it is not.
TEST_F(CardRecordsTest, ThePlaylistNameRecordHoldsTheReadingThenTheNameInDoubleByteCharacters)
{
    const std::string kana = "\x83\x65\x83\x58\x83\x67";  // テスト
    struct Case {
        const char* what;
        const char* romanized;
        std::string name;
        std::vector<uint8_t> head;  // the record's first bytes
        uint8_t code1, code2;
    };
    // In the last case the name cannot fit: x, its zero and 199 name bytes make 201, one more than
    // the record holds. The name is then left out whole and code2 is 0.
    const Case cases[] = {
        {"both", "test", kana, {'t', 'e', 's', 't', 0, 0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0, 0}, 2, 0x81},
        {"no reading", "", kana, {0, 0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0, 0}, 0, 0x81},
        // Single-byte characters of the name take the card's double-byte codes.
        {"ASCII name", "", "Ab", {0, 0xF8, 0x61, 0xF8, 0x83, 0, 0}, 0, 0x81},
        {"name of 199 bytes", "x", std::string(199, '\x82'), {'x', 0, 0, 0}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_playlist = Recorded{};
        ITitle* title = Playlist(c.romanized, c.name);
        EXPECT_EQ(title->CreateOnCard(1, 0), S_OK);
        // These two checks stop the test on failure, because the comparison below reads
        // head.size() bytes from the record.
        ASSERT_EQ(g_playlist.calls, 1);
        ASSERT_EQ(g_playlist.text.size(), 200u);
        EXPECT_EQ(std::vector<uint8_t>(g_playlist.text.begin(), g_playlist.text.begin() + c.head.size()), c.head);
        EXPECT_EQ(g_playlist.code1, c.code1);
        EXPECT_EQ(g_playlist.code2, c.code2);
        title->Release();
    }
}

// The offsets in doubled point at the two zero bytes in front of a text, not at the text. Name:
// offset 1, bytes 0x89 0xCC at 3. Artist: offset 3 + 2 = 5, bytes 0x90 0x6C at 7. Without
// readings, the entries of single are 0xFF and code1 is 0.
TEST_F(CardRecordsTest, TheTrackTextRecordPlacesTextsAfterTheirLeadBytes)
{
    ITrack* track = CardTrack();
    const std::string name = "\x89\xCC";     // 歌
    const std::string artist = "\x90\x6C";   // 人
    track->SetName(name.c_str());
    track->SetArtist(artist.c_str());
    ASSERT_EQ(track->UpdateCardText(), S_OK);
    ASSERT_EQ(g_track.calls, 1);
    const std::vector<uint8_t> head = {0, 0, 0, 0x89, 0xCC, 0, 0, 0x90, 0x6C, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(g_track.text.begin(), g_track.text.begin() + head.size()), head);
    EXPECT_EQ(g_track.single[0], 0xFF);
    EXPECT_EQ(g_track.single[1], 0xFF);
    EXPECT_EQ(g_track.doubled[0], 1);
    EXPECT_EQ(g_track.doubled[1], 3 + name.size());
    EXPECT_EQ(g_track.code1, 0);
    EXPECT_EQ(g_track.code2, 0x81);

    // A reading of 254 bytes does not fit: its place is noted, nothing is written for it.
    g_track = Recorded{};
    // The long name would put r at byte 2 as well, so the a there proves that only the artist's
    // reading was written. As the name took no room, both places are 0, and the artist's text
    // starts after one lead byte, at 1.
    track->SetRomanizedName(std::string(254, 'r').c_str());
    track->SetRomanizedArtist("ra");
    ASSERT_EQ(track->UpdateCardText(), S_OK);
    EXPECT_EQ(g_track.single[0], 0);
    EXPECT_EQ(g_track.single[1], 0);
    EXPECT_EQ(g_track.text[1], 'r');
    EXPECT_EQ(g_track.text[2], 'a');
    EXPECT_EQ(g_track.code1, 2);
    track->Release();
}

// -6 is a failing HRESULT already and comes back unchanged. 0 must be turned into E_FAIL, because
// as an HRESULT it is S_OK and would report success.
TEST_F(CardRecordsTest, AnInterfaceRequestThatHandsOutNoTableIsAFailure)
{
    // One track serves both rounds: a failed DeleteFromCard has to leave its card reference in
    // place, or the second round would get E_INVALIDARG instead of -6.
    ITrack* track = CardTrack();
    for (int answer : {0, -6}) {
        SCOPED_TRACE(answer);
        g_answer = answer;
        ITitle* title = Playlist("r", "\x83\x65");
        const HRESULT expected = answer == 0 ? E_FAIL : static_cast<HRESULT>(answer);
        EXPECT_EQ(title->CreateOnCard(1, 0), expected);
        EXPECT_EQ(track->UpdateCardText(), expected);
        EXPECT_EQ(track->DeleteFromCard(), expected);
        // UpdateOnCard and DeletePackage act on a playlist that has a place on the card, so the
        // title gets one first.
        title->SetPackagePath("sdcard://00000001,00000001");
        EXPECT_EQ(title->UpdateOnCard(0), expected);
        EXPECT_EQ(title->DeletePackage(), expected);
        EXPECT_EQ(g_playlist.calls + g_track.calls, 0);
        title->Release();
    }
    track->Release();
}

// An event manager whose player plays.
class PlayingEventManager final : public test_support::UnimplementedEventManager {
public:
    HRESULT GetPlayState(int32_t* out) override
    {
        *out = 2;
        return S_OK;
    }
};

// The rip and the card transfer are tried first without an event manager, then with one that
// reports a playing player. Both refusals must come before any text goes to the card or any file
// is made.
TEST_F(CardRecordsTest, NoJobStartsWhileThePlayerPlaysOrWithoutAnEventManager)
{
    test_support::TempFolder folder("core-card-busy");
    ITrack* card = CardTrack();
    ITrack* cd = CreateCoreObject<ITrack>(kCoreTrack);
    cd->Init(library_);
    cd->SetAudioCel("D:\\TRACK01.CDA");
    TrackRipEntry entry;
    TrackRipRecord rip;
    rip.tracks = &entry;
    rip.trackCount = 1;
    CdRipSettings settings;
    ITitle* playlist = Playlist("r", "\x83\x65");
    playlist->SetPackagePath("sdcard://00000001,00000001");
    // A refused start may leave name null, which SysFreeString accepts.
    auto start = [&] {
        BSTR name = nullptr;
        const HRESULT result = cd->StartRip(folder.path().c_str(), &rip, "n", nullptr, "a", nullptr, nullptr, &name, 1,
                                            1, &settings);
        SysFreeString(name);
        return result;
    };

    EXPECT_EQ(start(), E_FAIL);
    EXPECT_EQ(card->StartCardTransfer(), E_FAIL);
    auto* events = new PlayingEventManager();
    // The test's own reference, given back at the end after the library has let go of the manager.
    events->AddRef();
    library_->SetEventManager(events);
    EXPECT_EQ(start(), kZovBusy);
    EXPECT_EQ(card->StartCardTransfer(), kZovBusy);
    EXPECT_EQ(library_->StartCheckOut(playlist, &card, 1), kZovBusy);
    EXPECT_EQ(g_track.calls + g_playlist.calls, 0);
    // Nothing was made in the media folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    library_->SetEventManager(nullptr);
    events->Release();
    playlist->Release();
    cd->Release();
    card->Release();
}

// The expected strings follow from the fakes: one private file numbered 12, and two pictures
// numbered 7 and 8. The track goes last, since its file and picture lists are read through its
// handle.
TEST_F(CardRecordsTest, ACardTracksRemovalTakesItsPrivateFilesAndPicturesFirst)
{
    ITrack* track = CardTrack();
    ASSERT_EQ(track->DeleteFromCard(), S_OK);
    const std::vector<std::string> expected = {"select", "private files 1:12", "pictures 2:7,8", "delete track"};
    EXPECT_EQ(g_removal, expected);
    // The removed track names no card track any more.
    EXPECT_EQ(track->DeleteFromCard(), E_INVALIDARG);
    track->Release();
    // An empty device slot: the plug-in's code, and nothing touched.
    g_removal.clear();
    g_deviceInfoAnswer = kPdNoCard;
    // A new track is needed, as the first one lost its reference when it was removed.
    track = CardTrack();
    EXPECT_EQ(track->DeleteFromCard(), static_cast<HRESULT>(kPdNoCard));
    EXPECT_TRUE(g_removal.empty());
    track->Release();
}

}  // namespace

namespace {

// A deletion through the core moves the places after it on that device in every card reference a title
// or track holds, and clears the deleted place from each holder; other devices, the list of all tracks
// and references that are not card references stay as they were.
TEST_F(CardRecordsTest, ADeletionRenumbersTheCardReferencesHeldOnItsDevice)
{
    // Place 2 on device 1 is deleted and is held twice, so clearing has to reach both holders.
    // Place 1 stays, 3 becomes 2, and place 2 of device 2 and the CD path are untouched.
    const std::vector<std::string> held = {"sdcard://00000001,00000001", "sdcard://00000001,00000002",
                                           "sdcard://00000001,00000002", "sdcard://00000001,00000003",
                                           "sdcard://00000002,00000002", "D:\\TRACK02.CDA"};
    const std::vector<std::string> moved = {"sdcard://00000001,00000001", "", "", "sdcard://00000001,00000002",
                                            "sdcard://00000002,00000002", "D:\\TRACK02.CDA"};
    // ffffffff is above the deleted 2, yet it must not be lowered to fffffffe: it names the list
    // of all tracks, not a place.
    const std::string catalogue = "sdcard://00000001,ffffffff";
    // Registered by hand instead of through CardTrack, because tracks[1] holds place 2 and
    // TearDown unregisters only under place 1.
    IAspOperation* player = test_support::FakeStreamOperation::Make(kAspKindCardTrack, {});
    library_->RegisterName(reinterpret_cast<intptr_t>(player), held[1].c_str());
    // Playlists and tracks are numbered apart, though their references look the same: deleting
    // playlist 2 must change only the titles, deleting track 2 only the tracks.
    for (const bool playlistGoes : {true, false}) {
        SCOPED_TRACE(playlistGoes ? "playlist deleted" : "track deleted");
        std::vector<ITitle*> titles;
        std::vector<ITrack*> tracks;
        for (const std::string& reference : held) {
            titles.push_back(Playlist("r", "n"));
            titles.back()->SetPackagePath(reference.c_str());
            tracks.push_back(CreateCoreObject<ITrack>(kCoreTrack));
            tracks.back()->Init(library_);
            tracks.back()->SetAudioCel(reference.c_str());
        }
        ITitle* all = CreateCoreObject<ITitle>(kCoreTitle);
        all->Init(library_, 2, 0, "");
        all->SetPackagePath(catalogue.c_str());

        EXPECT_EQ(playlistGoes ? titles[1]->DeletePackage() : tracks[1]->DeleteFromCard(), S_OK);
        // The getter is passed as a member pointer so that titles and tracks share the code. The
        // BSTR it hands out belongs to the caller and is freed once narrowed.
        auto text = [](auto* object, auto get) {
            BSTR value = nullptr;
            std::string narrow;
            (object->*get)(&value);
            zov::BstrToNarrow(value, narrow);
            SysFreeString(value);
            return narrow;
        };
        for (size_t i = 0; i < held.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(text(titles[i], &ITitle::GetPackagePath), playlistGoes ? moved[i] : held[i]);
            EXPECT_EQ(text(tracks[i], &ITrack::GetAudioCel), playlistGoes ? held[i] : moved[i]);
        }
        EXPECT_EQ(text(all, &ITitle::GetPackagePath), catalogue);
        all->Release();
        for (size_t i = 0; i < held.size(); ++i) {
            titles[i]->Release();
            tracks[i]->Release();
        }
    }
    library_->UnregisterName(reinterpret_cast<intptr_t>(player), held[1].c_str());
    player->Release();
}

}  // namespace
