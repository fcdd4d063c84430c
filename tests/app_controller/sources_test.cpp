// Sources, the file named on the command line, the CD and the player settings: the controller over the
// library of three tracks, and over a simulated CD drive.
#include "tests/app_controller/controller_fixture.h"

#include <fstream>

#include "app/cd/cddb_standin/standin_control.h"
#include "app/cd/drive/cddb_track_text.h"
#include "app/controller/controller_messages.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/playlist_item.h"
#include "app/shell/app_strings.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "tests/support/cd/sim_disc.h"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

class ControllerSources : public ControllerTest {
protected:
    // The entry of the current list whose track has this name, 0 when none.
    int EntryNamed(const std::string& name)
    {
        // Searches whichever list is current, so the answer changes with the location and the
        // selected list. The first match wins, and 0 is free to mean none because entries count
        // from 1.
        const CPlayQueue& queue = controller_->Model().Queue();
        for (int entry = 1; entry <= queue.EntryCount(); ++entry)
            if (CTrackItem(queue.TrackAt(entry)).GetStoredName() == name)
                return entry;
        return 0;
    }
    // Sets both channels on the device itself, not through the controller, so that a step starts
    // from an exact known value. Speakers() reads back the first channel only.
    void SetSpeakers(DWORD volume)
    {
        platform::mixer::test::UpdateSimulatedMixer([volume](platform::mixer::SimulatedMixerOptions& o) {
            o.devices[0].lines[0].volume = {volume, volume};
        });
    }
    DWORD Speakers() { return platform::mixer::test::SimulatedMixer().devices[0].lines[0].volume[0]; }
};

TEST_F(ControllerSources, VolumeStepsStayOnTheSixteenBitScale)
{
    struct Case {
        const char* step;
        DWORD from;
        int to;
    };
    // A step is 4096 on a scale of 0 to 65535. Up from 61439 gives 65535, the top; down from 4096
    // gives 0, the bottom. The rows beside them, 61438 to 65534 and 4097 to 1, end one short. A
    // set ignores the old value.
    const Case table[] = {
        {"up", 61438, 65534}, {"up", 61439, 65535}, {"up", 0, 4096},     {"down", 4097, 1},
        {"down", 4096, 0},    {"down", 65535, 61439}, {"set", 1234, 777},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.step) + " from " + std::to_string(c.from));
        SetSpeakers(c.from);
        const std::string step = c.step;
        if (step == "up")
            controller_->VolumeUp();
        else if (step == "down")
            controller_->VolumeDown();
        else
            controller_->SetVolume(c.to);
        EXPECT_EQ(Speakers(), static_cast<DWORD>(c.to));
        // The player is shown the same number that the device holds, in one call for each step.
        EXPECT_EQ(player_.log.Take(), Log{"ShowVolume(" + std::to_string(c.to) + ")"});
    }
}

TEST_F(ControllerSources, SavedStateNamesTheListAndEntryAndAlwaysRepeatModeZero)
{
    // A mode other than 0 is set first, so that the saved 0 cannot simply be the current mode
    // written out.
    controller_->SetRepeatMode(2);
    ASSERT_EQ(controller_->SetCurrentTrack(1, 2, 0), 1);
    controller_->SavePlayerState();
    // The default of -1 tells a value that was never written from a saved 0.
    EXPECT_EQ(settings::ReadInt(settings::kRepeatMode, -1), 0);
    EXPECT_EQ(settings::ReadText(settings::kLastPlaylist), CPlaylistItem(controller_->Model().AllTracksPlaylist()).GetStoredName());
    EXPECT_EQ(settings::ReadInt(settings::kLastTrackIndex, -1), controller_->GetCurrentTrackNumber());
    EXPECT_EQ(settings::ReadInt(settings::kLastTrackIndex, -1), 2);
}

TEST_F(ControllerSources, OpenFileFindsTheNamedTrackWithEitherSeparatorAndCaseBlindOnlyForLetters)
{
    // LayerPath gives the path in the form the program uses, with backslashes, in place of the
    // host's form.
    const std::string folder = LayerPath(TheMediaFolder()->folder.path());
    const std::string first = LayerPath(TheMediaFolder()->files[0]);
    // "ソア.sdi" and the same with チ (0x83 0x61) in place of ア (0x83 0x41): one trail byte folded.
    const std::string japanese = folder + "\\\x83\x5c\x83\x41.sdi";
    // The two trail bytes are the codes of "A" and "a". A comparison that folded case byte by byte
    // would take this name for the one above, although they are different characters.
    const std::string folded = folder + "\\\x83\x5c\x83\x61.sdi";
    std::string slashed = first;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // Cuts the last four characters, the extension with its dot, and puts it back in capitals.
    std::string upper = first.substr(0, first.size() - 4) + ".SDI";
    struct Case {
        const char* name;
        std::string path;
        const char* track;  // null: no match
    };
    const Case table[] = {
        {"as the library holds it", first, "Track 1"},
        {"with slashes", slashed, "Track 1"},
        {"extension in capitals", upper, "Track 1"},
        {"a name whose trail byte is a backslash", japanese, "Track 2"},
        {"a trail byte that differs only as a letter's case", folded, nullptr},
        {"a file not in the library", folder + "\\missing.sdi", nullptr},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // Starts each row at entry 3, so that a match on track 1 or 2 has to move the current
        // entry.
        ASSERT_EQ(controller_->SetCurrentTrack(1, 3, 0), 1);
        const int expected = c.track ? EntryNamed(c.track) : 0;
        EXPECT_EQ(controller_->OpenFile(c.path), c.track ? 1 : 0);
        // Holds for the rows without a match too: a file that is not found must not change the
        // current list.
        EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
        if (c.track) {
            EXPECT_EQ(controller_->GetCurrentTrackNumber(), expected);
        }
    }
}

// A downloaded package of a 2.5 s tone, written in `folder` as "<name>.aacx"; its host path.
std::string WriteDownloadedPackage(const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> adts = test_support::EncodeAdts(
        test_support::SineTone(550.0, kToneRate, kToneChannels, 2.5), kToneRate, kToneChannels, 128000);
    const std::string written = test_support::WriteAacContentFile(folder, adts, name.c_str());
    // An empty result tells the caller that the package could not be written, which is why the
    // tests check it before use.
    if (written.empty())
        return {};
    const std::string package = folder + "/" + name + ".aacx";
    // Only the last part of the returned path is used, after either kind of separator, since the
    // rename needs a host path and builds the folder part itself.
    std::filesystem::rename(folder + "/" + written.substr(written.find_last_of("\\/") + 1), package);
    return package;
}

// A user whose browser saved a package in the download folder before the program started.
class ControllerDownloads : public ControllerSources {
protected:
    void PrepareHome() override
    {
        // HOME must be set by now: getenv gives null otherwise, and a std::string cannot be built
        // from null.
        downloaded_ = WriteDownloadedPackage(std::string(std::getenv("HOME")) + "/Downloads", "Downloaded");
    }
    int AllTracksCount() const
    {
        // Asks the playlist itself rather than the play queue, so the count does not depend on
        // which list is current.
        int32_t count = 0;
        controller_->Model().AllTracksPlaylist()->GetTrackCount(&count);
        return count;
    }
    // The program ends and starts again for the same user; the calls of the new start are in the logs.
    void StartAgain()
    {
        // The old controller is destroyed first on purpose. The assignment below alone would build
        // the new one while the old was still alive, which is not how a program ends and starts
        // again.
        controller_.reset();
        Pump();
        player_.log.Take();
        controller_ = std::make_unique<CLibraryController>(&player_);
        // The playlist window belongs to the controller it was given to, so the new one has to be
        // given it again.
        controller_->SetPlaylistWindow(&playlist_);
        Pump();
    }
    std::string downloaded_;
};

TEST_F(ControllerDownloads, APackageInTheDownloadFolderIsInTheLibraryFromTheStart)
{
    ASSERT_FALSE(downloaded_.empty());
    // The fixture's three tracks and the downloaded one.
    EXPECT_EQ(AllTracksCount(), 4);
    ASSERT_NE(EntryNamed("Downloaded"), 0);
    // Opened from the file manager (a host path) it is the library's track, not a second copy.
    for (const std::string& path : {downloaded_, LayerPath(downloaded_)}) {
        SCOPED_TRACE(path);
        // Entry 1 is made current before each open, so that finding the package has to move the
        // entry.
        ASSERT_EQ(controller_->SetCurrentTrack(1, 1, 0), 1);
        EXPECT_EQ(controller_->OpenFile(path), 1);
        EXPECT_EQ(controller_->GetCurrentTrackNumber(), EntryNamed("Downloaded"));
        EXPECT_EQ(AllTracksCount(), 4);
    }
}

TEST_F(ControllerDownloads, APackageSavedAnywhereJoinsTheLibraryOnceWhenOpenedAndPlays)
{
    // This folder is not the download folder, so the package is unknown to the library until it is
    // opened, as the check for entry 0 below confirms.
    const std::string package = WriteDownloadedPackage(temp_.File("elsewhere"), "Saved Elsewhere");
    ASSERT_FALSE(package.empty());
    ASSERT_EQ(EntryNamed("Saved Elsewhere"), 0);
    EXPECT_EQ(controller_->OpenFile(package), 1);
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
    // Three tracks, the one from the download folder and this one make five. The number must stay
    // five for the rest of the test.
    EXPECT_EQ(AllTracksCount(), 5);
    ASSERT_NE(EntryNamed("Saved Elsewhere"), 0);
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), EntryNamed("Saved Elsewhere"));
    // Opened again (a second start hands the same file over): the same track, no copy.
    ASSERT_EQ(controller_->SetCurrentTrack(1, 1, 0), 1);
    EXPECT_EQ(controller_->OpenFile(package), 1);
    EXPECT_EQ(AllTracksCount(), 5);
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), EntryNamed("Saved Elsewhere"));
    controller_->Play();
    ASSERT_TRUE(RunUntilPlaying());
    ASSERT_TRUE(RunUntil([&] { return controller_->Position() >= 500; }));
    EXPECT_FALSE(platform::wave::test::TakePlayedBytes().empty());
    // A file that is no package adds nothing.
    std::ofstream(temp_.File("elsewhere/broken.aacx")) << "not a package";
    // The extension is right but the content is not, so the refusal has to come from reading the
    // file.
    EXPECT_EQ(controller_->OpenFile(temp_.File("elsewhere/broken.aacx")), 0);
    EXPECT_EQ(AllTracksCount(), 5);
}

TEST_F(ControllerDownloads, APackageTakenInFromElsewhereStaysUntilDeletedOrGone)
{
    const std::string first = WriteDownloadedPackage(temp_.File("elsewhere"), "Saved Elsewhere");
    const std::string second = WriteDownloadedPackage(temp_.File("elsewhere"), "Also Saved");
    const std::string third = WriteDownloadedPackage(temp_.File("elsewhere"), "Saved Too");
    ASSERT_FALSE(first.empty() || second.empty() || third.empty());
    // Opened from the file manager, and handed over by a downloader.
    ASSERT_EQ(controller_->OpenFile(first), 1);
    const std::string handed = LayerPath(second);
    const std::u16string wide(handed.begin(), handed.end());  // an ASCII path
    const char16_t* text = wide.c_str();
    // The event's argument is the address of the string pointer, so both text and wide must live
    // until the call returns.
    controller_->Model().EventManager()->FireEvent(32, &text);
    controller_->ProcessQueuedEvents();  // as the player does on the command the event posts it
    ASSERT_EQ(controller_->OpenFile(third), 1);
    // Three tracks, the one in the download folder and the three taken in here.
    ASSERT_EQ(AllTracksCount(), 7);

    StartAgain();
    EXPECT_EQ(AllTracksCount(), 7);
    for (const char* name : {"Saved Elsewhere", "Also Saved", "Saved Too"})
        EXPECT_NE(EntryNamed(name), 0) << name;
    // One deleted from the library, one whose file is gone: neither comes back, and nothing is said. The
    // deleted one's file is read-only, so that the deletion leaves it where it is.
    ASSERT_TRUE(SetFileAttributesA(LayerPath(first).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(controller_->DeleteTrack(controller_->Model().Queue().TrackAt(EntryNamed("Saved Elsewhere"))), 0);
    // The file has to be there still, or the track's absence after the restart could be put down
    // to the missing file instead of the deletion.
    ASSERT_TRUE(std::filesystem::exists(first));
    std::filesystem::remove(second);
    StartAgain();
    // Seven less the deleted one and the one whose file is gone.
    EXPECT_EQ(AllTracksCount(), 5);
    EXPECT_EQ(EntryNamed("Saved Elsewhere"), 0);
    EXPECT_EQ(EntryNamed("Also Saved"), 0);
    ASSERT_NE(EntryNamed("Saved Too"), 0);
    for (const std::string& line : player_.log.Take())
        EXPECT_EQ(line.find("ShowEngineMessage"), std::string::npos) << line;
    // The one left plays.
    ASSERT_EQ(controller_->SetCurrentTrack(1, EntryNamed("Saved Too"), 0), 1);
    controller_->Play();
    ASSERT_TRUE(RunUntilPlaying());
    ASSERT_TRUE(RunUntil([&] { return controller_->Position() >= 500; }));
    EXPECT_FALSE(platform::wave::test::TakePlayedBytes().empty());
    // The file brought back later is not listed again: it was forgotten.
    std::filesystem::copy_file(third, second);
    StartAgain();
    EXPECT_EQ(EntryNamed("Also Saved"), 0);
    EXPECT_EQ(AllTracksCount(), 5);
}

TEST_F(ControllerSources, ADriveRootIsStoredAsTheCdDriveEvenWithoutADisc)
{
    // A different drive is stored first, so that the D read back below must come from this call.
    settings::WriteText(settings::kCdMediaPath, "E");
    EXPECT_EQ(controller_->OpenFile("D:\\"), 1);  // no CD there: the first entry of the library instead
    EXPECT_EQ(settings::ReadText(settings::kCdMediaPath), "D");
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 1);
    // A CD track without a CD: the library stays, nothing matches.
    EXPECT_EQ(controller_->OpenFile("D:\\Track01.cda"), 0);
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
}

TEST_F(ControllerSources, ALocationThatDoesNotOpenKeepsTheOldOneAndItsFlags)
{
    // Neither source can be opened in this fixture. The refused switch must leave the location,
    // the flags and the wave device as they were, not half changed.
    for (int location : {CLibraryController::kCdLocation, CLibraryController::kCardLocation}) {
        SCOPED_TRACE(location);
        EXPECT_EQ(controller_->SelectSource(location, 1), 0);
        EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
        EXPECT_EQ(controller_->AvailabilityFlags(), CLibraryController::kPcAvailable);
        EXPECT_EQ(controller_->WaveDevicePresent(), 1);
    }
    // A switch to the location already in use succeeds and opens it again; the repeat mode has to
    // survive that.
    controller_->SetRepeatMode(2);
    EXPECT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    EXPECT_EQ(controller_->RepeatMode(), 2);
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
}

TEST_F(ControllerSources, ReloadingTheLibraryKeepsTheEntry)
{
    // Entry 2 is chosen because a reload that forgot the entry would end up at another one, such
    // as the first.
    ASSERT_EQ(controller_->SetCurrentTrack(1, 2, 0), 1);
    controller_->ReloadLibrary();
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
    EXPECT_EQ(controller_->Model().Queue().EntryCount(), 3);
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 2);
}

// The controller over a simulated CD drive D: that holds an audio disc of three tracks, with or without
// CD-TEXT.
class ControllerCd : public ControllerTest {
protected:
    // The disc is mapped before the drive manager is put in use, and the CDDB control comes last
    // because it is optional. The flag is read here, so changing it in a test's body would come
    // too late.
    void PrepareDrives() override
    {
        aspi::ResetForTests();
        MapDisc(false);
        UseCdDriveManager();
        if (!withCddbControl_)
            return;
        std::filesystem::create_directories(temp_.File("cddb"));
        cddb_standin::State().Reset();
        cddb_standin::Install(temp_.File("cddb"));
    }
    void TearDown() override
    {
        // The base class is torn down first, while the drive and the CDDB control are still in
        // place. The rest is then undone in the reverse order of PrepareDrives.
        ControllerTest::TearDown();
        cddb_standin::Remove();
        SetCdDriveLookupFactory(nullptr);
        platform::drives::ClearDrives();
        aspi::ResetForTests();
    }
    void MapDisc(bool withCdText, int tracks = 3)
    {
        // A new folder for each disc, numbered by the counter, so that the image of an earlier
        // disc is never overwritten.
        const std::string folder = temp_.File("disc" + std::to_string(++discs_));
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> cdText;
        // The texts are fixed: one title for the disc, three for tracks, and one artist. A disc
        // with CD-TEXT should therefore have three tracks.
        if (withCdText)
            cdText = test_support::BuildCdTextPacks({{0, false, {"Disc", "One", "Two", "Three"}, {"Band"}}});
        std::string error;
        drive_ = cdrom::MapSimCdDrive('D', test_support::WriteSimDisc(folder, std::vector<test_support::SimTrackSpec>(tracks), cdText), &error);
        // A fatal assertion needs a function that returns void, and it leaves only this helper:
        // the calling test goes on after a failure here.
        ASSERT_NE(drive_, nullptr) << error;
    }
    // The controller of the next start, with another disc in the drive.
    void ChangeDisc(bool withCdText, int tracks)
    {
        // The controller goes before the disc is replaced, so it never sees the change as it
        // happens. The new one has no playlist window until a test sets it, and drive_ now refers
        // to the new drive.
        controller_.reset();
        MapDisc(withCdText, tracks);
        UseCdDriveManager();
        controller_ = std::make_unique<CLibraryController>(&player_);
    }
    // Without the CDDB control the client reads no table of contents.
    bool withCddbControl_ = true;
    int discs_ = 0;
    std::shared_ptr<cdrom::SimCdDrive> drive_;
};

class ControllerCdWithoutCddb : public ControllerCd {
protected:
    // Set in the constructor, which runs before the fixture's set-up reads the flag.
    ControllerCdWithoutCddb() { withCddbControl_ = false; }
};

TEST_F(ControllerCd, TheCdListHoldsTheDiscsAudioTracksAndASwitchToItTakesIt)
{
    EXPECT_EQ(controller_->LibraryOpenResult(), CLibraryModel::kAllOpened);
    EXPECT_EQ(controller_->AvailabilityFlags(), CLibraryController::kCdAvailable | CLibraryController::kPcAvailable);
    // The disc is found at the start but does not become the location by itself; it takes this
    // switch.
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCdLocation, 1), 1);
    EXPECT_EQ(controller_->Location(), CLibraryController::kCdLocation);
    ITitle* list = controller_->Model().GetCurrentPlaylist();
    EXPECT_EQ(CPlaylistItem(list).GetStoredName(), "CD Audio [D:]");
    EXPECT_EQ(controller_->Model().Queue().EntryCount(), 3);
    ITrack* track = controller_->Model().Queue().TrackAt(2);
    EXPECT_EQ(zov::TextOf(track, &ITrack::GetAudioCel), "D:\\TRACK02.CDA");
    EXPECT_EQ(CTrackItem(track).GetLength(), 10000);  // 750 sectors of 75 a second
    // A CD track named on the command line is found in the CD list.
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    // The path is in lower case while the list holds "D:\TRACK03.CDA", so the match ignores case.
    // Opening it also moves the location from the PC to the CD.
    EXPECT_EQ(controller_->OpenFile("d:\\track03.cda"), 1);
    EXPECT_EQ(controller_->Location(), CLibraryController::kCdLocation);
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 3);
}

TEST_F(ControllerCd, EachTrackOfADiscShowsItsOwnNumber)
{
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCdLocation, 1), 1);
    const CPlayQueue& queue = controller_->Model().Queue();
    ASSERT_EQ(queue.EntryCount(), 3);
    // Given as Shift-JIS bytes, the encoding that the display text uses. The list title below has
    // the same number in plain ASCII digits.
    const char* fullWidthDigits[] = {"\x82\x50", "\x82\x51", "\x82\x52"};  // １ ２ ３
    for (int entry = 1; entry <= 3; ++entry) {
        SCOPED_TRACE(entry);
        const CTrackItem item(queue.TrackAt(entry));
        EXPECT_EQ(item.GetDisplayTitle(), LoadAppString(CTrackItem::kCdTrackString) + fullWidthDigits[entry - 1]);
        EXPECT_EQ(item.GetListTitle(), "TRACK" + std::to_string(entry));
    }
}

TEST_F(ControllerCd, ThePanesShowTheCdListAndItsTracksWithTheDiscsTexts)
{
    ChangeDisc(true, 3);
    // ChangeDisc built a new controller, which has to be given the window before the switch fills
    // the panes.
    controller_->SetPlaylistWindow(&playlist_);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCdLocation, 1), 1);
    Log rows;
    // Keeps only the row and sort calls; rfind with position 0 tests whether the line begins with
    // the text.
    for (const std::string& line : playlist_.log.Take())
        if (line.rfind("UpdateList", 0) == 0 || line.rfind("Sort", 0) == 0)
            rows.push_back(line);
    const std::string list = CPlaylistItem(controller_->Model().GetCurrentPlaylist()).GetDisplayName();
    const CPlayQueue& queue = controller_->Model().Queue();
    ASSERT_EQ(queue.EntryCount(), 3);
    const auto track = [&](int entry) { return CTrackItem(queue.TrackAt(entry)).GetDisplayTitle(); };
    // The last column holds the disc's text after a bar: the disc title for the list and the track
    // titles for the rows. The list pane has one row, so the PC's playlists are not shown at the
    // CD location.
    EXPECT_EQ(rows, (Log{"UpdateList(0, 0, " + list + ", |Disc)", "SortTrackList(0)",
                         "UpdateList(1, 0, " + track(1) + ", |One)", "UpdateList(1, 1, " + track(2) + ", |Two)",
                         "UpdateList(1, 2, " + track(3) + ", |Three)", "SortTrackList(1)"}));
    // Another drive named in the profile: its list, which is not there, is not shown; nor is this one.
    settings::WriteText(settings::kCdMediaPath, "E");
    // The drive letter is read from the settings at each fill, so the change works without a new
    // switch of source.
    controller_->FillPlaylistPane();
    rows.clear();
    for (const std::string& line : playlist_.log.Take())
        if (line.rfind("UpdateList", 0) == 0)
            rows.push_back(line);
    EXPECT_TRUE(rows.empty());
    controller_->SetPlaylistWindow(nullptr);
}

TEST_F(ControllerCd, ACdTrackPlays)
{
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCdLocation, 1), 1);
    ASSERT_EQ(controller_->SetCurrentTrack(1, 2, 0), 1);
    // Drops bytes played earlier.
    platform::wave::test::TakePlayedBytes();
    controller_->Play();
    ASSERT_TRUE(RunUntilPlaying());
    ASSERT_TRUE(RunUntil([&] { return controller_->Position() >= 500; }, 5000));
    // The drive plays the track itself, from its start: 750 sectors a track, the second from sector 750.
    EXPECT_EQ(drive_->State(), cdrom::PlayState::Playing);
    // Track 1 takes sectors 0 to 749 and track 2 takes 750 to 1499, so the bounds prove that the
    // right track is playing.
    EXPECT_GE(drive_->Position(), 750u);
    EXPECT_LT(drive_->Position(), 1500u);
    controller_->Stop();
    Pump();
    EXPECT_EQ(controller_->PlayStateValue(), CLibraryController::kStopped);
    // The drive makes the sound itself, so the stop has to reach it as well; the controller's own
    // state would not show that.
    EXPECT_NE(drive_->State(), cdrom::PlayState::Playing);
}

TEST_F(ControllerCd, RemovalAndArrivalOfTheDisc)
{
    struct Case {
        const char* name;
        int location;
        bool arrived;
        int locationAfter;
        unsigned flagsAfter;
    };
    const unsigned both = CLibraryController::kCdAvailable | CLibraryController::kPcAvailable;
    // The flags follow the disc wherever the controller is, but the location changes in one case
    // only: when the disc is removed while the CD is in use, it goes back to the PC.
    const Case table[] = {
        {"removed away from the CD", CLibraryController::kPcLocation, false, CLibraryController::kPcLocation,
         CLibraryController::kPcAvailable},
        {"arrived away from the CD", CLibraryController::kPcLocation, true, CLibraryController::kPcLocation, both},
        {"removed at the CD", CLibraryController::kCdLocation, false, CLibraryController::kPcLocation,
         CLibraryController::kPcAvailable},
    };
    RecordDouble record;
    controller_->SetRecordDialog(&record);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(controller_->SelectSource(c.location, 1), 1);
        // The drive's state is changed before the controller is told, because it may look at the
        // drive while it handles the notice.
        drive_->SetDiscPresent(c.arrived);
        player_.log.Take();
        controller_->OnCdMediaChanged(c.arrived ? 1 : 0, 1);
        EXPECT_EQ(controller_->Location(), c.locationAfter);
        EXPECT_EQ(controller_->AvailabilityFlags(), c.flagsAfter);
        const Log log = player_.log.Take();
        ASSERT_FALSE(log.empty());
        // The tool buttons come last and get the new flags, after any change of location is done.
        EXPECT_EQ(log.back(), "EnableToolButtons(" + std::to_string(c.flagsAfter) + ")");
        // The record dialog is told of a removal even when the PC is the location, but not of an
        // arrival.
        EXPECT_EQ(record.log.Take(), c.arrived ? Log{} : Log{"WM_COMMAND " + std::to_string(ID_CD_REMOVED)});
        // Puts the disc back and opens the CD source again, so that the next row starts with the
        // CD available.
        drive_->SetDiscPresent(true);
        controller_->OpenCdSource();
    }
    // The controller holds a pointer to a local object, so it is detached before that object goes
    // out of scope.
    controller_->SetRecordDialog(nullptr);
}

TEST_F(ControllerCd, DiscTextsComeFromCdTextOnceAndANewDiscReplacesThem)
{
    ChangeDisc(true, 3);
    // The cache outlives a controller, so it is emptied to make the first lookup read the disc.
    TheDiscTextCache() = {};
    std::vector<CDDBTrackText> texts;
    ASSERT_EQ(controller_->LookUpDiscTexts("D", &texts), 1);
    // Index 0 is the disc and the tracks follow, so texts[2] is the second track. The one artist
    // on the disc is given to the track as well.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].romanizedTitle, "Disc");
    EXPECT_EQ(texts[2].romanizedTitle, "Two");
    EXPECT_EQ(texts[2].romanizedArtist, "Band");
    // Forgets the commands of the first lookup, so that the loop below judges the second one
    // alone.
    drive_->TakeCommandLog();
    std::vector<CDDBTrackText> again;
    // The drive is named with a colon this time; both forms must lead to the same cached texts.
    ASSERT_EQ(controller_->LookUpDiscTexts("D:", &again), 1);
    EXPECT_EQ(again, texts);
    for (const std::vector<uint8_t>& command : drive_->TakeCommandLog())
        EXPECT_NE(command.at(0), 0x43) << "the disc's texts were read again";

    // Another disc without CD-TEXT, the CDDB service off: no texts, and none of the disc before.
    settings::WriteInt(settings::kUseCddb, 0);
    ChangeDisc(false, 2);
    std::vector<CDDBTrackText> none;
    EXPECT_EQ(controller_->LookUpDiscTexts("D", &none), 0);
    EXPECT_TRUE(none.empty());
    // Asked twice, because the first lookup without a result must not leave anything behind that
    // the second would serve.
    std::vector<CDDBTrackText> stillNone;
    EXPECT_EQ(controller_->LookUpDiscTexts("D", &stillNone), 0);
    EXPECT_TRUE(stillNone.empty());
}

TEST_F(ControllerCdWithoutCddb, TextsOfADiscWhoseTableOfContentsCannotBeReadAreNeverServedForAnother)
{
    ChangeDisc(true, 3);
    TheDiscTextCache() = {};
    std::vector<CDDBTrackText> texts;
    // CD-TEXT can be read without the table of contents, so this lookup succeeds, but there is
    // nothing to tell this disc from the next by.
    ASSERT_EQ(controller_->LookUpDiscTexts("D", &texts), 1);
    EXPECT_EQ(texts.at(0).romanizedTitle, "Disc");

    // With the service off and no CD-TEXT on the next disc, any text found below could only be
    // left over from the first one.
    settings::WriteInt(settings::kUseCddb, 0);
    ChangeDisc(false, 2);
    std::vector<CDDBTrackText> other;
    EXPECT_EQ(controller_->LookUpDiscTexts("D", &other), 0);
    EXPECT_TRUE(other.empty());
}

}  // namespace
}  // namespace controller_test
