// The library model over a media folder of package files, a card drive and a CD drive: the sources, the
// all-tracks playlist, the playlist of the previous run, and tracks whose content is away for a while.
#include <fstream>
#include <iterator>
#include <map>

#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/playlist_item.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/kernel/clock.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/cd/sim_disc.h"
#include "app/shell/profile_settings.h"
#include "tests/app_model/model_fixture.h"

namespace model_test {
namespace {

using Names = std::vector<std::string>;

// Runs the library model against real package files in a temporary media folder, with simulated
// card and CD drives beside it. SetUp writes two content titles and a playlist and stores the
// folder as the media path, so a test only has to construct a model and call Open. Tests then
// steer the model through stored settings, mapped drives and names registered in its library, and
// check the current playlist, the queue's entries and its play order. Settings and drive maps live
// outside the model, so they must be in place before the call that reads them.
class LibraryModel : public ModelTest {
protected:
    // The plug-in names are replaced for the whole process, so once for the suite is enough.
    static void SetUpTestSuite() { UseTestPlugIns(); }

    void SetUp() override
    {
        ModelTest::SetUp();
        std::filesystem::create_directories(temp_.File("media"));
        // The model and the package writer take paths in the layer's Windows form, while
        // std::filesystem needs the host form, so both are used for the same folder.
        media_ = LayerPath(temp_.File("media"));
        // The durations 1000 and 2000 here and 3000 in b.sdi differ, so a sum over the all-tracks
        // list shows whether each track was counted once.
        ASSERT_TRUE(WriteContentFile(media_ + "\\a.sdi", "Album A", {{"A1", "file://a1"}, {"A2", "file://a2", 2000}}));
        ASSERT_TRUE(WriteContentFile(media_ + "\\b.sdi", "Album B", {{"B1", "file://b1", 3000, 2}}));
        // The playlist names tracks of the other two files in the opposite order, B1 before A1, so
        // its queue cannot be mistaken for part of the all-tracks list.
        ASSERT_TRUE(WriteContentFile(media_ + "\\mix.sdi", "Mix", {{"B1", "file://b1"}, {"A1", "file://a1"}}, true));
        settings::WriteText(settings::kMediaPath, media_.c_str());
    }

    // Takes a host path. Binary mode keeps the bytes exact for comparison, and a file that cannot
    // be opened gives an empty string.
    std::string FileBytes(const std::string& host)
    {
        std::ifstream file(host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The call's result is dropped: a name without a title is recognised by the pointer still
    // being null.
    ITitle* Find(CLibraryModel& model, const char* name)
    {
        ITitle* title = nullptr;
        model.Library()->FindTitleByName(name, &title);
        return title;
    }

    std::string media_;
};

TEST_F(LibraryModel, OpensTheMediaFolderIntoTheAllTracksPlaylistAndMakesItCurrent)
{
    CLibraryModel model;
    // No CD drive is mapped here, so Open reports the missing audio CD even though the media
    // folder opened.
    EXPECT_EQ(model.Open(), CLibraryModel::kNoAudioCd);
    ASSERT_NE(model.AllTracksPlaylist(), nullptr);
    EXPECT_EQ(NameOf(model.AllTracksPlaylist()), model::kAllTracksName);
    EXPECT_EQ(model.GetCurrentPlaylist(), model.AllTracksPlaylist());
    EXPECT_EQ(QueueNames(model.Queue()), (Names{"A1", "A2", "B1"}));  // by reference text
    // Index 0 holds -1 so that play positions count from 1: position p plays entry Order()[p].
    EXPECT_EQ(model.Queue().Order(), (std::vector<int>{-1, 1, 2, 3}));
    EXPECT_EQ(NameOf(model.GetCurrentTrack()), "A1");
    CPlaylistItem all(model.AllTracksPlaylist());
    // Mix lists B1 and A1 again, yet the count stays 3, not 5, and the length is 1000 + 2000 +
    // 3000.
    EXPECT_EQ(all.GetCount(), 3);
    EXPECT_EQ(all.GetLength(), 6000);
    EXPECT_EQ(all.GetLocation(), CPlaylistItem::kPc);
    int32_t writable = 0;
    model.AllTracksPlaylist()->IsWritable(&writable);
    EXPECT_EQ(writable, 1);
}

TEST_F(LibraryModel, ThePreviousRunsPlaylistIsCurrentAfterARestartWhenItIsAUserPlaylist)
{
    struct Case {
        const char* last;  // Player/LastPlaylistStr at close
        const char* current;
        Names queue;
    };
    const Case cases[] = {
        {"Mix", "Mix", {"B1", "A1"}},
        {"Album A", model::kAllTracksName, {"A1", "A2", "B1"}},  // a source's own title is not a playlist
        {"Gone", model::kAllTracksName, {"A1", "A2", "B1"}},
        {"", model::kAllTracksName, {"A1", "A2", "B1"}},
    };
    for (const Case& c : cases) {
        {
            // The inner scope ends the first model before the store is dropped. The setting is
            // written after Open, so that nothing Open does to it can replace the case's value.
            CLibraryModel previous;
            previous.Open();
            settings::WriteText(settings::kLastPlaylist, c.last);
        }
        // Without this the second model could read settings still held in the process instead of
        // those that were stored.
        RestartStore();
        CLibraryModel model;
        model.Open();
        EXPECT_EQ(NameOf(model.GetCurrentPlaylist()), c.current) << c.last;
        EXPECT_EQ(QueueNames(model.Queue()), c.queue) << c.last;
        // Position 1 is expected for each playlist, whichever track it starts with: B1 for Mix, A1
        // for the all-tracks list.
        int32_t position = 0;
        model.GetCurrentPlaylist()->GetCurrentPosition(&position);
        EXPECT_EQ(position, 1) << c.last;
    }
}

TEST_F(LibraryModel, WithoutAMediaPathTheDefaultFolderIsMadeUnderHomeAndStored)
{
    // SetUp has stored a media path, which must go before the default can be chosen.
    settings::DeleteEntry(settings::kMediaPath);
    CLibraryModel model;
    EXPECT_EQ(model.Open(), CLibraryModel::kNoAudioCd);
    // The expected path is in the layer's form; the directory check below looks at the same folder
    // through the host path.
    const std::string folder = LayerPath(temp_.File("home")) + "\\Tavo_Data\\OrvellaV2";
    EXPECT_EQ(settings::ReadText(settings::kMediaPath), folder);
    EXPECT_EQ(model.MediaFolder(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(temp_.File("home/Tavo_Data/OrvellaV2")));
    // The new folder holds no package files, so the queue has no entries.
    EXPECT_EQ(model.Queue().EntryCount(), 0);

    // A media folder that cannot be opened is reported and the rest goes on.
    settings::WriteText(settings::kMediaPath, (media_ + "\\missing").c_str());
    CLibraryModel failing;
    // The result is a set of flags, so the folder failure and the missing CD are reported
    // together.
    EXPECT_EQ(failing.Open(), CLibraryModel::kMediaFolderFailed | CLibraryModel::kNoAudioCd);
    EXPECT_NE(failing.Library(), nullptr);
}

TEST_F(LibraryModel, ACardArrivingAddsItsSourceAndLeavingRemovesIt)
{
    // A FAT12 card in a simulated reader, its content file written through the layer's file calls.
    fat_test::CardImage card(12, 2048, "CARD");
    card.MapAs('E');
    ASSERT_TRUE(WriteContentFile("E:\\c.sdi", "On card", {{"C1", "sdcard://1", 1000, 3}, {"C2", "sdcard://2", 1000, 3}}));
    // Checks the file system the layer wrote before the model reads from it, so that a damaged
    // card is not taken for a model failure.
    EXPECT_EQ(card.Fsck().exitCode, 0) << card.Fsck().output;
    CLibraryModel model;
    model.Open();
    int32_t titlesBefore = 0;
    model.Library()->GetTitleCount(&titlesBefore);

    int cookie = 0;
    // The card is mapped as E, the fifth drive letter, and is opened here as 5. The cookie
    // received is the only handle for closing this source.
    ASSERT_TRUE(model.OpenCardSource(5, &cookie, true));
    EXPECT_NE(cookie, 0);
    EXPECT_EQ(NameOf(model.CardAllTracksPlaylist()), "On card");
    EXPECT_EQ(model.GetCurrentPlaylist(), model.CardAllTracksPlaylist());
    EXPECT_EQ(QueueNames(model.Queue()), (Names{"C1", "C2"}));
    EXPECT_EQ(CPlaylistItem(model.GetCurrentPlaylist()).GetLocation(), CPlaylistItem::kCard);

    // A cookie of 0 is refused, and the source must survive that, since the real cookie still
    // closes it on the next line.
    EXPECT_FALSE(model.CloseCardSource(0));
    EXPECT_TRUE(model.CloseCardSource(cookie));
    EXPECT_EQ(model.CardAllTracksPlaylist(), nullptr);
    // The current playlist went away with the card, so the model falls back to the all-tracks
    // playlist.
    EXPECT_EQ(model.GetCurrentPlaylist(), model.AllTracksPlaylist());
    EXPECT_EQ(Find(model, "On card"), nullptr);
    int32_t titlesAfter = 0;
    model.Library()->GetTitleCount(&titlesAfter);
    EXPECT_EQ(titlesAfter, titlesBefore);
    fat_test::ResetDrives();
}

TEST_F(LibraryModel, ATrackWhoseContentIsAwayStaysInItsPlaylistAndComesBack)
{
    // Read before the model opens, so a rewrite by Open would show as well as one by
    // SetCurrentPlaylist.
    const std::string before = FileBytes(temp_.File("media/mix.sdi"));
    CLibraryModel model;
    model.Open();
    ITitle* mix = Find(model, "Mix");
    ASSERT_NE(mix, nullptr);
    intptr_t operation = 0;
    // The registered value is kept so that the same content can be put back under its name later.
    ASSERT_EQ(model.Library()->FindName("file://b1", &operation), S_OK);
    model.Library()->UnregisterName(operation, "file://b1");

    ASSERT_TRUE(model.SetCurrentPlaylist(mix, 0));
    EXPECT_EQ(QueueNames(model.Queue()), Names{"A1"});
    // Mix lists B1, then A1. B1 keeps position 1 but has no entry, so it shows as -1, and A1 at
    // position 2 becomes entry 1.
    EXPECT_EQ(model.Queue().Order(), (std::vector<int>{-1, -1, 1}));  // position 1 is away
    // The item counts the listed tracks, both of them, while the queue holds just the one that can
    // play.
    EXPECT_EQ(CPlaylistItem(mix).GetCount(), 2);
    EXPECT_EQ(FileBytes(temp_.File("media/mix.sdi")), before);  // the playlist file is not rewritten

    model.Library()->RegisterName(operation, "file://b1");
    // Choosing the playlist again loads the queue anew; B1 is entry 1 again and A1 moves back to
    // entry 2.
    ASSERT_TRUE(model.SetCurrentPlaylist(mix, 0));
    EXPECT_EQ(QueueNames(model.Queue()), (Names{"B1", "A1"}));
    EXPECT_EQ(model.Queue().Order(), (std::vector<int>{-1, 1, 2}));
}

class FakeCdDrives : public CCdDriveLookup {
public:
    explicit FakeCdDrives(std::map<char, std::vector<int>> drives) : drives_(std::move(drives)) {}
    // An unknown letter gives false and leaves the output list untouched.
    bool FindDriveByLetter(char letter, std::vector<int>* audioTrackNumbers) override
    {
        const auto found = drives_.find(letter);
        if (found == drives_.end())
            return false;
        *audioTrackNumbers = found->second;
        return true;
    }

private:
    std::map<char, std::vector<int>> drives_;
};

TEST_F(LibraryModel, AnAudioCdIsOpenedOnlyWhenItHoldsAudioTrackOne)
{
    std::filesystem::create_directories(temp_.File("cd"));
    // Both letters share one empty folder: what counts here is the drive type, as the track
    // numbers come from the fake lookup.
    platform::drives::MapDirectoryDrive('D', temp_.File("cd"), DRIVE_CDROM);
    platform::drives::MapDirectoryDrive('G', temp_.File("cd"), DRIVE_CDROM);
    int scans = 0;
    // The factory holds a reference to the local counter; TearDown clears the factory before
    // another test could call it.
    SetCdDriveLookupFactory([&scans] {
        ++scans;
        return std::make_unique<FakeCdDrives>(std::map<char, std::vector<int>>{{'D', {1, 2, 3}}, {'G', {2, 3}}});
    });

    CLibraryModel model;
    EXPECT_EQ(model.Open(), CLibraryModel::kAllOpened);
    EXPECT_EQ(settings::ReadText(settings::kCdMediaPath), "D");
    ASSERT_NE(Find(model, "CD Audio [D:]"), nullptr);
    EXPECT_EQ(model.GetCurrentPlaylist(), model.AllTracksPlaylist());  // the previous run's choice wins
    EXPECT_TRUE(model.HasCdDriveManager());
    // Starts at -1 so that a call that writes nothing cannot pass for a count. The value is the
    // baseline for the rebuilt list below.
    int32_t ownTracks = -1;
    EXPECT_EQ(model.AllTracksPlaylist()->GetTrackCount(&ownTracks), S_OK);

    // The disc chosen again: its list becomes current.
    EXPECT_TRUE(model.CloseCdSource());
    EXPECT_EQ(Find(model, "CD Audio [D:]"), nullptr);
    ASSERT_TRUE(model.OpenCdDrive('D', true));
    EXPECT_EQ(NameOf(model.GetCurrentPlaylist()), "CD Audio [D:]");
    EXPECT_EQ(CPlaylistItem(model.GetCurrentPlaylist()).GetLocation(), CPlaylistItem::kAudioCd);
    // One entry for each of the audio tracks 1, 2 and 3 that the lookup gives for D.
    EXPECT_EQ(model.Queue().EntryCount(), 3);
    // The all-tracks list made again while the disc is in holds the library's own tracks only.
    ASSERT_TRUE(model.BuildAllTracksList());
    int32_t allTracks = -1;
    EXPECT_EQ(model.AllTracksPlaylist()->GetTrackCount(&allTracks), S_OK);
    EXPECT_EQ(allTracks, ownTracks);
    EXPECT_TRUE(model.CloseCdSource());
    EXPECT_EQ(model.GetCurrentPlaylist(), model.AllTracksPlaylist());

    // Audio tracks from 2 (a data track first), a drive the manager does not know, no letter.
    EXPECT_FALSE(model.OpenCdDrive('G', true));
    // A refused disc also drops the drive manager, so the next attempt has to scan again.
    EXPECT_FALSE(model.HasCdDriveManager());
    EXPECT_FALSE(model.OpenCdDrive('H', true));
    EXPECT_FALSE(model.OpenCdDrive(0, true));
    // Open's scan serves D, D again and G; H causes the second, and the zero letter adds none.
    EXPECT_EQ(scans, 2);  // one scan kept until the first refusal, then a new one

    // The stored letter wins while it is a CD drive; otherwise the first CD drive is found and stored.
    settings::WriteText(settings::kCdMediaPath, "G");
    // G wins although its disc was refused above: the letter is chosen by drive type, not by the
    // tracks on the disc.
    EXPECT_EQ(FindCdDriveLetter(), 'G');
    settings::WriteText(settings::kCdMediaPath, "C");
    // C is no CD drive, so the search starts over and finds D before G, replacing the stored
    // letter.
    EXPECT_EQ(FindCdDriveLetter(), 'D');
    EXPECT_EQ(settings::ReadText(settings::kCdMediaPath), "D");
}

TEST_F(LibraryModel, TheDriveManagerTellsADiscWithAudioTrackOneFromOneThatStartsWithData)
{
    // The clock and the ASPI state are set before the discs are mapped and the manager is put in
    // use, so both start from a known state.
    platform::clock::UseManualClock();
    aspi::ResetForTests();
    // Returns nothing because ASSERT_NE leaves the enclosing function with a plain return.
    const auto disc = [this](char letter, const std::vector<test_support::SimTrackSpec>& tracks) {
        const std::string folder = temp_.File(std::string("disc-") + letter);
        std::filesystem::create_directories(folder);
        std::string error;
        ASSERT_NE(cdrom::MapSimCdDrive(letter, test_support::WriteSimDisc(folder, tracks), &error), nullptr) << error;
    };
    disc('D', {{750}, {750}});
    disc('E', {{750, true}, {750}, {750}});  // a data track first: audio tracks from 2
    UseCdDriveManager();

    CLibraryModel model;
    EXPECT_EQ(model.Open(), CLibraryModel::kAllOpened);
    ASSERT_NE(Find(model, "CD Audio [D:]"), nullptr);
    EXPECT_TRUE(model.CloseCdSource());
    EXPECT_FALSE(model.OpenCdDrive('E', true));
    EXPECT_EQ(Find(model, "CD Audio [E:]"), nullptr);
    // The refusal of E must not prevent D from being opened again.
    EXPECT_TRUE(model.OpenCdDrive('D', true));
    EXPECT_EQ(NameOf(model.GetCurrentPlaylist()), "CD Audio [D:]");
    // The model exposes only the lookup interface; the cast proves that the real manager is behind
    // it and gives access to its drive count.
    auto* lookup = dynamic_cast<CCdDriveManagerLookup*>(model.CdDrives().get());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->Manager().DriveCount(), 2u);
    // The model lives until the end of the scope, so it is closed by hand while the ASPI state and
    // the clock it used are still in place.
    model.Close();
    aspi::ResetForTests();
    platform::clock::UseRealClock();
}

}  // namespace
}  // namespace model_test
