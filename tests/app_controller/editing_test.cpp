// Playlists and tracks edited through the controller, the files read back by a second content library.
#include "tests/app_controller/editing_fixture.h"

namespace controller_test {
namespace {

TEST_F(ControllerEditing, CreatePlaylistCodesAndTheFileItWrites)
{
    struct Case {
        std::string name;
        std::vector<int> tracks;
        int code;
    };
    const Case table[] = {
        {kNameA, {1, 3}, 0},
        {kNameA, {2}, 1},              // its file exists: nothing is made
        {"..\\outside", {1}, 6},       // a name that is no file name
        {"a/b", {1}, 6},
        {"\x83\x5C", {2}, 0},          // ソ: a trail byte that is a backslash is part of its character
        {std::string(300, 'x'), {1}, 6},  // too long for the file system: the file cannot be saved
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name.substr(0, 20));
        EXPECT_EQ(Create(c.name, c.tracks), c.code);
    }
    ASSERT_NE(Playlist(kNameA), nullptr);
    EXPECT_EQ(CPlaylistItem(Playlist(kNameA)).GetCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(kNameA)));
    EXPECT_NE(Playlist("\x83\x5C"), nullptr);
    EXPECT_EQ(NewFiles().size(), 2u);
    if (HaveHarness()) {
        const auto titles = ReadBack();
        ASSERT_TRUE(titles.count(kUtf8A));
        EXPECT_EQ(titles.at(kUtf8A), (std::vector<std::string>{"Track 1/Artist", "Track 3/Artist"}));
    }
}

TEST_F(ControllerEditing, RenameMovesTheFileOrKeepsEverythingWhenItCannot)
{
    ASSERT_EQ(Create(kNameA, {1}), 0);
    ASSERT_EQ(Create(kNameB, {2}), 0);
    ITitle* a = Playlist(kNameA);
    ASSERT_NE(a, nullptr);
    const auto rename = [&](ITitle* title, const std::string& to) {
        CPlaylistItem item(title);
        item.SetEditedName(to, true);
        item.SetEditedReading("new reading");
        return controller_->RenamePlaylist(item, CLibraryController::kPcLocation);
    };
    // Onto a taken name: refused, both files and the names as they were.
    EXPECT_EQ(rename(a, kNameB), 0);
    EXPECT_EQ(Playlist(kNameA), a);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(kNameA)));
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(kNameB)));
    // The old file cannot go (read-only): the new one is taken away again.
    ASSERT_TRUE(SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(rename(a, kNameC), 0);
    EXPECT_EQ(Playlist(kNameA), a);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(kNameA)));
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(kNameC)));
    ASSERT_TRUE(SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_NORMAL));
    // Done: the file has the new name and holds the new name.
    EXPECT_EQ(rename(a, kNameC), 1);
    EXPECT_EQ(Playlist(kNameC), a);
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(kNameA)));
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(kNameC)));
    EXPECT_EQ(zov::TextOf(a, &ITitle::GetPackagePath), LayerPath(PlaylistFile(kNameC)));
    // The reading alone: the same file, replaced.
    EXPECT_EQ(rename(a, kNameC), 1);
    // The all-tracks list and other locations are refused.
    EXPECT_EQ(rename(AllTracks(), kNameA), 0);
    CPlaylistItem item(a);
    EXPECT_EQ(controller_->RenamePlaylist(item, CLibraryController::kCdLocation), 0);
    EXPECT_EQ(NewFiles(), (std::vector<std::string>{std::string(kUtf8C) + ".sdi", std::string(kUtf8B) + ".sdi"}));
    if (HaveHarness()) {
        const auto titles = ReadBack();
        EXPECT_TRUE(titles.count(kUtf8C));
        EXPECT_TRUE(titles.count(kUtf8B));
        EXPECT_FALSE(titles.count(kUtf8A));
    }
}

// A playlist file that cannot be written in full (the disk full, here a file-size limit of a few bytes:
// the file beside it is made, its contents fail) is a failed rename: 0, which the playlist window reports,
// and the playlist keeps its name and its file.
TEST_F(ControllerEditing, ARenameWhoseFileCannotBeWrittenFails)
{
    ASSERT_EQ(Create(kNameA, {1, 2}), 0);
    ITitle* a = Playlist(kNameA);
    ASSERT_NE(a, nullptr);
    const std::vector<std::string> files = FolderNames(media_.path());
    CPlaylistItem item(a);
    item.SetEditedName(kNameC, true);
    item.SetEditedReading("new reading");
    int result = -1;
    {
        const test_support::FileSizeLimit full(16);
        result = controller_->RenamePlaylist(item, CLibraryController::kPcLocation);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Playlist(kNameA), a);
    EXPECT_EQ(Playlist(kNameC), nullptr);
    EXPECT_EQ(FolderNames(media_.path()), files);
    EXPECT_EQ(zov::TextOf(a, &ITitle::GetPackagePath), LayerPath(PlaylistFile(kNameA)));
}

TEST_F(ControllerEditing, DeletingTheLastTrackOfAPlaylistDeletesItAndOfTheLibraryRebuildsTheList)
{
    ASSERT_EQ(Create(kNameA, {1}), 0);
    ASSERT_EQ(Create(kNameB, {1, 2}), 0);
    ITitle* a = Playlist(kNameA);
    ASSERT_TRUE(controller_->SelectPlaylist(a, nullptr));
    EXPECT_EQ(controller_->DeleteTrack(TrackNamed(1)), 8);
    EXPECT_EQ(Playlist(kNameA), nullptr);
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(kNameA)));

    ASSERT_TRUE(controller_->SelectPlaylist(AllTracks(), nullptr));
    struct Step {
        int track;
        int code;
        size_t filesLeft;  // content files
    };
    const Step steps[] = {{1, 0, 2}, {2, 0, 1}, {3, 10, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.track);
        ITrack* track = TrackNamed(s.track);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(controller_->DeleteTrack(track), s.code);
        size_t content = 0;
        for (const std::string& file : TheMediaFolder()->files)
            content += std::filesystem::exists(media_.File(std::filesystem::path(file).filename().string()));
        EXPECT_EQ(content, s.filesLeft);
    }
    // Playlist B lost track 1 (its file rewritten), then went with track 2.
    EXPECT_EQ(Playlist(kNameB), nullptr);
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(kNameB)));
    EXPECT_NE(AllTracks(), nullptr);
    EXPECT_EQ(CPlaylistItem(AllTracks()).GetCount(), 0);
}

TEST_F(ControllerEditing, AContentFileIsDeletedOnlyAfterEveryPlaylistNamingItWasRewritten)
{
    ASSERT_EQ(Create(kNameA, {1, 2}), 0);
    ASSERT_TRUE(SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(controller_->SelectPlaylist(AllTracks(), nullptr));
    const std::string content = TheMediaFolder()->files[0];
    EXPECT_EQ(controller_->DeleteTrack(TrackNamed(1)), 2);
    EXPECT_TRUE(std::filesystem::exists(media_.File(std::filesystem::path(content).filename().string())));
    // The playlist whose file still names the track keeps it in memory as well.
    EXPECT_EQ(PlaylistNames(Playlist(kNameA)), (std::vector<std::string>{"Track 1", "Track 2"}));
    SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ControllerEditing, APlaylistWhoseFileCannotBeWrittenKeepsTheTrackTheDeleteWasRefused)
{
    struct Case {
        std::vector<int> tracks;  // a single track: the playlist would go with its file
        int code;
    };
    const Case table[] = {{{1, 2, 1}, 3}, {{1}, 3}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.tracks.size());
        ASSERT_EQ(Create(kNameA, c.tracks), 0);
        ITitle* a = Playlist(kNameA);
        const std::vector<std::string> names = PlaylistNames(a);
        ASSERT_TRUE(SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(controller_->SelectPlaylist(a, nullptr));
        EXPECT_EQ(controller_->DeleteTrack(TrackNamed(1)), c.code);
        EXPECT_EQ(Playlist(kNameA), a);
        EXPECT_EQ(PlaylistNames(a), names);
        ASSERT_TRUE(SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(controller_->SelectPlaylist(AllTracks(), nullptr));
        ASSERT_EQ(controller_->DeletePlaylist(a), 1);
    }
}

TEST_F(ControllerEditing, MovingRowsFourAndFiveAfterRowOneOfSix)
{
    ASSERT_EQ(Create(kNameA, {1, 2, 3, 1, 2, 3}), 0);
    // Read from its file, the playlist holds the only references to its tracks.
    controller_->ReloadLibrary();
    ASSERT_TRUE(controller_->SelectPlaylist(Playlist(kNameA), nullptr));
    EXPECT_EQ(controller_->MoveTracks(1, {}), 0);
    EXPECT_EQ(controller_->MoveTracks(4, {4, 5}), 0);
    EXPECT_EQ(controller_->MoveTracks(1, {4, 5}), 1);
    // Rows 0, 1, 4, 5, 2, 3; the first moved track is current.
    const std::vector<std::string> order{"Track 1", "Track 2", "Track 2", "Track 3", "Track 3", "Track 1"};
    EXPECT_EQ(QueueNames(), order);
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 3);
    if (HaveHarness()) {
        const auto titles = ReadBack();
        ASSERT_TRUE(titles.count(kUtf8A));
        std::vector<std::string> read;
        for (const std::string& name : order)
            read.push_back(name + "/Artist");
        EXPECT_EQ(titles.at(kUtf8A), read);
    }
}

TEST_F(ControllerEditing, SavedTextsReachEveryPlaylistAndTheContentFileWhichKeepsItsCreationTime)
{
    ASSERT_EQ(Create(kNameA, {2}), 0);
    ASSERT_EQ(Create(kNameB, {1, 2, 3}), 0);
    ASSERT_EQ(Create(kNameC, {2, 1, 2}), 0);
    const std::string content = LayerPath(media_.File(std::filesystem::path(TheMediaFolder()->files[1]).filename().string()));
    const FILETIME created{0x12345678, 0x01C00000};
    {
        HANDLE file = CreateFileA(content.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
        CloseHandle(file);
    }
    // Read from their files, the playlists hold the only references to their tracks.
    controller_->ReloadLibrary();
    ASSERT_TRUE(controller_->SelectPlaylist(Playlist(kNameC), nullptr));
    ASSERT_EQ(controller_->SetCurrentTrack(0, 2, 0), 1);

    CTrackItem item(TrackNamed(2));
    item.SetEditedTitle("New Title", false);
    item.SetEditedArtist("New Artist", false);
    item.SetEditedTitleReading("new title reading");
    item.SetEditedArtistReading("new artist reading");
    EXPECT_EQ(controller_->SaveTrackInfo(item), 1);

    // The current playlist and entry stay.
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), Playlist(kNameC));
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 2);
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"New Title", "Track 1", "New Title"}));
    HANDLE file = CreateFileA(content.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetFileTime(file, &now, nullptr, nullptr);
    CloseHandle(file);
    EXPECT_EQ(now.dwLowDateTime, created.dwLowDateTime);
    EXPECT_EQ(now.dwHighDateTime, created.dwHighDateTime);
    EXPECT_EQ(NewFiles(), (std::vector<std::string>{std::string(kUtf8A) + ".sdi", std::string(kUtf8C) + ".sdi", std::string(kUtf8B) + ".sdi"}));
    if (HaveHarness()) {
        const auto titles = ReadBack();
        const std::string edited = "New Title/New Artist";
        EXPECT_EQ(titles.at(kUtf8A), (std::vector<std::string>{edited}));
        EXPECT_EQ(titles.at(kUtf8B), (std::vector<std::string>{"Track 1/Artist", edited, "Track 3/Artist"}));
        EXPECT_EQ(titles.at(kUtf8C), (std::vector<std::string>{edited, "Track 1/Artist", edited}));
        int inContentFiles = 0;
        for (const auto& [name, tracks] : titles)
            inContentFiles += name != kUtf8A && name != kUtf8B && name != kUtf8C &&
                              std::count(tracks.begin(), tracks.end(), edited);
        EXPECT_EQ(inContentFiles, 1);
    }
}

TEST_F(ControllerEditing, AddedTracksAreSavedAndTheListReadAgainOrTakenOutWhenTheSaveFails)
{
    ASSERT_EQ(Create(kNameA, {1}), 0);
    const auto add = [&](std::vector<int> numbers) {
        CPlaylistItem item(Playlist(kNameA));
        std::vector<std::unique_ptr<CTrackItem>> tracks;
        std::vector<CTrackItem*> pointers;
        for (int n : numbers) {
            tracks.push_back(std::make_unique<CTrackItem>(TrackNamed(n)));
            pointers.push_back(tracks.back().get());
        }
        return controller_->AddTracksToPlaylist(item, pointers);
    };
    ASSERT_TRUE(controller_->SelectPlaylist(Playlist(kNameA), nullptr));
    EXPECT_EQ(add({2, 1}), 0);
    ASSERT_NE(Playlist(kNameA), nullptr);
    EXPECT_EQ(CPlaylistItem(Playlist(kNameA)).GetCount(), 3);
    // The playlist read again is the current one in place of the old.
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), Playlist(kNameA));
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"Track 1", "Track 2", "Track 1"}));
    ASSERT_TRUE(SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(add({3}), 1);
    ASSERT_NE(Playlist(kNameA), nullptr);
    EXPECT_EQ(CPlaylistItem(Playlist(kNameA)).GetCount(), 3);
    SetFileAttributesA(LayerPath(PlaylistFile(kNameA)).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (HaveHarness()) {
        EXPECT_EQ(ReadBack().at(kUtf8A), (std::vector<std::string>{"Track 1/Artist", "Track 2/Artist", "Track 1/Artist"}));
    }
    // Without a playlist: 1.
    EXPECT_EQ(controller_->AddTracksToPlaylist(CPlaylistItem(), {}), 1);
}

TEST_F(ControllerEditing, OnlyEmptyPcPlaylistsLoseTheirFiles)
{
    ASSERT_EQ(Create(kNameA, {1}), 0);
    ASSERT_EQ(Create(kNameB, {2}), 0);
    ASSERT_EQ(Playlist(kNameA)->RemoveTrack(TrackNamed(1)), S_OK);
    controller_->DeleteEmptyPlaylists(CLibraryController::kCdLocation);
    EXPECT_NE(Playlist(kNameA), nullptr);
    controller_->DeleteEmptyPlaylists(CLibraryController::kPcLocation);
    EXPECT_EQ(Playlist(kNameA), nullptr);
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(kNameA)));
    EXPECT_NE(Playlist(kNameB), nullptr);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(kNameB)));
    EXPECT_NE(AllTracks(), nullptr);
}

}  // namespace
}  // namespace controller_test
