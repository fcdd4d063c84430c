// The library model over a media folder read by the real import plug-in: the user playlist of the
// previous run is current again after a restart, and its tracks, whose streams are not there, stay in
// the playlist and in its file.
#include <fstream>
#include <iterator>

#include "app/model/playlist_item.h"
#include "app/shell/profile_settings.h"
#include "tests/app_model/model_fixture.h"

namespace model_test {
namespace {

class ImportPlugInModel : public ModelTest {};

std::string FileBytes(const std::string& host)
{
    std::ifstream file(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(ImportPlugInModel, ThePreviousPlaylistIsRestoredAndKeepsTracksWithoutStreams)
{
    std::filesystem::create_directories(temp_.File("media"));
    const std::string media = LayerPath(temp_.File("media"));
    ASSERT_TRUE(WriteContentFile(media + "\\evening.sdi", "Evening",
                                 {{"One", "C:\\music\\1.sdi", 61000}, {"Two", "C:\\music\\2.sdi", 62000}}, true));
    ASSERT_TRUE(WriteContentFile(media + "\\morning.sdi", "Morning", {{"Three", "C:\\music\\3.sdi"}}, true));
    const std::string before = FileBytes(temp_.File("media/evening.sdi"));
    settings::WriteText(settings::kMediaPath, media.c_str());
    settings::WriteText(settings::kLastPlaylist, "Evening");
    RestartStore();

    CLibraryModel model;
    EXPECT_EQ(model.Open(), CLibraryModel::kNoAudioCd);
    ITitle* current = model.GetCurrentPlaylist();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(NameOf(current), "Evening");
    const CPlaylistItem item(current);
    EXPECT_EQ(item.GetCount(), 2);
    EXPECT_EQ(item.GetLength(), 123000);
    EXPECT_EQ(model.Queue().EntryCount(), 0);  // no stream: nothing to play now
    EXPECT_EQ(model.Queue().Order(), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(FileBytes(temp_.File("media/evening.sdi")), before);
    // Playlists are no sources of tracks: the all-tracks playlist stays empty.
    EXPECT_EQ(CPlaylistItem(model.AllTracksPlaylist()).GetCount(), 0);

    settings::WriteText(settings::kLastPlaylist, "Morning");
    RestartStore();
    CLibraryModel next;
    next.Open();
    EXPECT_EQ(NameOf(next.GetCurrentPlaylist()), "Morning");
}

}  // namespace
}  // namespace model_test
