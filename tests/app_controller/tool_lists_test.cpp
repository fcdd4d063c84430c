// The tool dialogs' lists filled by the controller: the library of three content files, the CD list of a
// simulated drive, playlists of the user and playlists made for the card.
#include "tests/app_controller/controller_fixture.h"

#include <map>

#include "app/cd/drive/cddb_track_text.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/item_holders.h"
#include "app/model/playlist_item.h"
#include "core_factories.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "tests/support/cd/sim_disc.h"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

class ToolLists : public ControllerTest {
protected:
    void PrepareDrives() override
    {
        aspi::ResetForTests();
        std::string error;
        drive_ = cdrom::MapSimCdDrive('D', test_support::WriteSimDisc(temp_.File(""), {{300}, {450}}), &error);
        ASSERT_NE(drive_, nullptr) << error;
        UseCdDriveManager();
    }
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The disc's list is there away from the CD too.
        ASSERT_EQ(controller_->OpenCdSource(), 1);
        CItemEnumerator walk;
        walk.AttachLibrary(controller_->Model().Library());
        for (ITitle* title = walk.NextTitle(); title != nullptr; title = walk.NextTitle()) {
            int32_t cd = 0;
            if (title->IsKind1(&cd) == S_OK && cd != 0)
                cdList_ = title;
        }
        ASSERT_NE(cdList_, nullptr);
        allTracks_ = controller_->Model().AllTracksPlaylist();
        const std::vector<ITrack*>& tracks = controller_->Model().Queue().Tracks();
        ASSERT_EQ(tracks.size(), 3u);
        // Playlists of the user (kind 0) and made for the card (kind 3), in this order after the
        // library's own titles.
        mix_ = AddPlaylist("Mix", 0, {tracks[2], tracks[0]});
        AddPlaylist("Card A", 3, {tracks[1]});
        AddPlaylist("Empty", 0, {});
        AddPlaylist("Card B", 3, {});
        controller_->SetRecordDialog(&record_);
        controller_->SetCheckOutDialog(&checkOut_);
        controller_->SetConversionDialog(&conversion_);
        controller_->SetCheckInDialog(&checkIn_);
    }
    void TearDown() override
    {
        controller_->SetRecordDialog(nullptr);
        controller_->SetCheckOutDialog(nullptr);
        controller_->SetConversionDialog(nullptr);
        controller_->SetCheckInDialog(nullptr);
        ControllerTest::TearDown();
        SetCdDriveLookupFactory(nullptr);
        platform::drives::ClearDrives();
        aspi::ResetForTests();
    }

    ITitle* AddPlaylist(const char* name, int kind, const std::vector<ITrack*>& tracks)
    {
        ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
        EXPECT_NE(title, nullptr);
        if (title == nullptr)
            return nullptr;
        title->Init(controller_->Model().Library(), kind, 0, nullptr);
        title->SetName(name);
        for (ITrack* track : tracks)
            title->AddTrack(track);
        controller_->Model().Library()->AddTitle(title);
        title->Release();
        return title;
    }

    // A handed title by its name ("ALL" for the all-tracks list, "CD" for the CD list).
    std::string NameOf(ITitle* title) const
    {
        if (title == allTracks_)
            return "ALL";
        if (title == cdList_)
            return "CD";
        return title != nullptr ? CPlaylistItem(title).GetStoredName() : "null";
    }
    std::vector<std::string> NamesOf(const std::vector<ITitle*>& titles) const
    {
        std::vector<std::string> names;
        for (ITitle* title : titles)
            names.push_back(NameOf(title));
        return names;
    }
    static std::vector<std::string> TrackNames(const std::vector<ITrack*>& tracks)
    {
        std::vector<std::string> names;
        for (ITrack* track : tracks)
            names.push_back(CTrackItem(track).GetDisplayTitle());
        return names;
    }
    // Everything the four dialogs were handed since the last call, in one log.
    Log TakeAll()
    {
        Log all;
        auto add = [&all](const char* who, CallLog& log) {
            for (const std::string& line : log.Take())
                all.push_back(std::string(who) + "." + line);
        };
        add("record", record_.log);
        add("checkout", checkOut_.log);
        add("conversion", conversion_.log);
        add("checkin", checkIn_.log);
        return all;
    }
    std::vector<ITitle*> TakeTitles()
    {
        std::vector<ITitle*> titles;
        for (HandedObjects* h : {&record_.handed, &checkOut_.handed, &conversion_.handed, &checkIn_.handed}) {
            titles.insert(titles.end(), h->titles.begin(), h->titles.end());
            *h = {};
        }
        return titles;
    }
    std::vector<ITrack*> TakeTracks()
    {
        std::vector<ITrack*> tracks;
        for (HandedObjects* h : {&record_.handed, &checkOut_.handed, &conversion_.handed, &checkIn_.handed}) {
            tracks.insert(tracks.end(), h->tracks.begin(), h->tracks.end());
            *h = {};
        }
        return tracks;
    }

    std::shared_ptr<cdrom::SimCdDrive> drive_;
    ITitle* cdList_ = nullptr;
    ITitle* allTracks_ = nullptr;
    ITitle* mix_ = nullptr;
    RecordDouble record_;
    CheckOutDouble checkOut_;
    ConversionDouble conversion_;
    CheckInDouble checkIn_;
};

TEST_F(ToolLists, EachPlaylistModeHandsItsDialogItsTitlesInLibraryOrder)
{
    int32_t libraryTitles = 0;
    controller_->Model().Library()->GetTitleCount(&libraryTitles);
    struct Case {
        int mode;
        int result;
        Log calls;
        std::vector<std::string> titles;
    };
    // The library's titles: the three content files, the all-tracks list, the CD list, then the four
    // playlists added by the test. Content files are their own titles, not playlists of the user.
    const Case table[] = {
        {1, 1, {}, {}},
        {2, 1, {"record.AddComboItem(1, 0)"}, {"CD"}},
        {3, 1, {"record.AddComboItem(0, 0)", "record.AddComboItem(0, 1)"}, {"Mix", "Empty"}},
        {4, 1,
         {"checkout.AddComboItem(1, 0)", "checkout.AddComboItem(1, 1)", "checkout.AddComboItem(1, 2)"},
         {"ALL", "Mix", "Empty"}},
        // No card is present: the card's own list is not there to go first.
        {5, 1, {"checkout.AddComboItem(0, -1)", "checkout.AddComboItem(0, -1)"}, {"Card A", "Card B"}},
        {6, 1, {"conversion.AddComboItem(1, 0)", "conversion.AddComboItem(1, 1)"}, {"Mix", "Empty"}},
        {7, 1, {"checkin.SetCardList()"}, {}},
        {0, 0, {}, {}},
        {8, 0, {}, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        EXPECT_EQ(controller_->FillPlaylistLists(c.mode), c.result);
        EXPECT_EQ(TakeAll(), c.calls);
        EXPECT_EQ(NamesOf(TakeTitles()), c.titles);
    }
    EXPECT_EQ(checkIn_.cardList, nullptr);
    EXPECT_GE(libraryTitles, 9);
}

TEST_F(ToolLists, ModesWithNothingToListGiveNoItem)
{
    // The CD list goes with the disc's source; without card playlists mode 5 lists nothing.
    controller_->Model().CloseCdSource();
    EXPECT_EQ(controller_->FillPlaylistLists(2), 0);
    controller_->SetCheckOutDialog(nullptr);
    controller_->SetRecordDialog(nullptr);
    // A dialog that is not open is handed nothing, and nothing was added.
    EXPECT_EQ(controller_->FillPlaylistLists(4), 0);
    EXPECT_EQ(controller_->FillPlaylistLists(3), 0);
    EXPECT_EQ(controller_->FillPlaylistLists(6), 1);
    EXPECT_EQ(TakeAll(), (Log{"conversion.AddComboItem(1, 0)", "conversion.AddComboItem(1, 1)"}));
}

TEST_F(ToolLists, EachTrackModeHandsItsDialogTheRowsOfThePlaylist)
{
    struct Case {
        int mode;
        int result;
        Log calls;
    };
    const Case table[] = {
        {0, 1, {}},
        {1, 0, {}},
        {2, 1, {"record.AddTrackRow(1, 0)", "record.AddTrackRow(1, 1)"}},
        {3, 1, {"record.AddTrackRow(0, 0)", "record.AddTrackRow(0, 1)"}},
        {4, 1, {"checkout.AddRow(1, 0)", "checkout.AddRow(1, 1)"}},
        {5, 1, {"checkout.AddRow(0, 0)", "checkout.AddRow(0, 1)"}},
        {6, 1, {"conversion.AddRow(1, 0)", "conversion.AddRow(1, 1)"}},
        {7, 1, {"checkin.AddRow(0, 0)", "checkin.AddRow(0, 1)"}},
        {8, 0, {}},
        {-1, 0, {}},
    };
    const std::vector<ITrack*>& all = controller_->Model().Queue().Tracks();
    const std::vector<ITrack*> mixTracks = {all[2], all[0]};
    for (const Case& c : table) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        EXPECT_EQ(controller_->FillTrackList(mix_, c.mode), c.result);
        EXPECT_EQ(TakeAll(), c.calls);
        const std::vector<ITrack*> handed = TakeTracks();
        EXPECT_EQ(handed, c.calls.empty() ? std::vector<ITrack*>{} : mixTracks);
        EXPECT_EQ(controller_->FillTrackList(nullptr, c.mode), 0);
        EXPECT_EQ(TakeAll(), Log{});
    }
    for (const CDDBTrackText* texts : record_.handed.texts)
        EXPECT_EQ(texts, nullptr);
}

TEST_F(ToolLists, TheCurrentPlaylistsRowsComeFromThePlayQueue)
{
    ASSERT_EQ(controller_->SelectPlaylist(mix_, nullptr), 1);
    const std::vector<ITrack*> queue = controller_->Model().Queue().Tracks();
    ASSERT_EQ(queue.size(), 2u);
    ASSERT_EQ(controller_->FillTrackList(mix_, 6), 1);
    EXPECT_EQ(TakeTracks(), queue);
    TakeAll();

    // A track whose content is away stays in the playlist but not in the queue, nor in the dialog's rows.
    ITrack* away = queue[0];
    const std::string label = zov::TextOf(away, &ITrack::GetAudioCel);
    intptr_t operation = 0;
    IContentLibrary* library = controller_->Model().Library();
    ASSERT_EQ(library->FindName(label.c_str(), &operation), S_OK);
    library->UnregisterName(operation, label.c_str());
    controller_->ReloadPlayQueue(1);
    ASSERT_EQ(controller_->FillTrackList(mix_, 3), 1);
    EXPECT_EQ(TakeAll(), Log{"record.AddTrackRow(0, 0)"});
    EXPECT_EQ(TakeTracks(), (std::vector<ITrack*>{queue[1]}));
    // Another playlist holding the same track still lists it: its rows are its own.
    ASSERT_EQ(controller_->FillTrackList(allTracks_, 3), 1);
    EXPECT_EQ(TakeTracks().size(), 3u);
    TakeAll();
    library->RegisterName(operation, label.c_str());
}

TEST_F(ToolLists, CdRowsTakeTheTextsOfTheirTrackWhenTheDiscHasThem)
{
    const CDDBTrackText disc{"Disc", "", "", ""}, one{"One", "", "", ""}, two{"Two", "", "", ""};
    struct Case {
        const char* name;
        std::vector<CDDBTrackText> texts;
        bool withVector;
        int mode;
        int result;
        Log calls;
    };
    const Case table[] = {
        {"disc and both tracks", {disc, one, two}, true, 2, 1, {"AddTrackRow(1, 0) One", "AddTrackRow(1, 1) Two"}},
        {"no texts", {}, true, 2, 1, {"AddTrackRow(1, 0)", "AddTrackRow(1, 1)"}},
        {"no vector", {}, false, 2, 1, {"AddTrackRow(1, 0)", "AddTrackRow(1, 1)"}},
        // Texts for fewer tracks than the disc has: the tracks past them get none.
        {"the disc and the first track", {disc, one}, true, 2, 1, {"AddTrackRow(1, 0) One", "AddTrackRow(1, 1)"}},
        {"the disc only", {disc}, true, 2, 1, {"AddTrackRow(1, 0)", "AddTrackRow(1, 1)"}},
        {"another mode", {disc, one, two}, true, 3, 0, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controller_->FillCdTrackList(cdList_, c.mode, c.withVector ? &c.texts : nullptr), c.result);
        EXPECT_EQ(record_.log.Take(), c.calls);
        EXPECT_EQ(TrackNames(TakeTracks()).size(), c.calls.size());
    }
    EXPECT_EQ(controller_->FillCdTrackList(nullptr, 2, nullptr), 0);
    EXPECT_EQ(record_.log.Take(), Log{});
}

}  // namespace
}  // namespace controller_test
