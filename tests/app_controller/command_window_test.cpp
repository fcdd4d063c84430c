// The command window's playlist when the library lets it go: a stopped playlist that a reload, a delete
// or a re-read from its file takes out of the library is still what the next play-from stops first.
#include <functional>

#include "tests/app_controller/editing_fixture.h"

namespace controller_test {
namespace {

TEST_F(ControllerEditing, ASeekAfterTheStoppedPlaylistLeftTheLibraryPlaysTheCurrentOne)
{
    ASSERT_EQ(Create(kNameA, {1, 2}), 0);
    ASSERT_EQ(Create(kNameB, {3}), 0);
    struct Case {
        const char* name;
        std::function<ITitle*()> played;  // the playlist that plays and is stopped
        std::function<void()> letGo;      // takes it out of the library
        std::string currentAfter;         // the stored name of the playlist current after that
    };
    const Case table[] = {
        {"the library read again", [&] { return AllTracks(); },
         [&] {
             controller_->StopNow();
             controller_->ReloadLibrary();
         },
         model::kAllTracksName},
        {"a deleted playlist", [&] { return Playlist(kNameA); },
         [&] {
             ASSERT_TRUE(controller_->SelectPlaylist(AllTracks(), nullptr));
             ASSERT_EQ(controller_->DeletePlaylist(Playlist(kNameA)), 1);
         },
         model::kAllTracksName},
        {"a playlist read again after tracks were added", [&] { return Playlist(kNameB); },
         [&] {
             CTrackItem added(TrackNamed(1));
             ASSERT_EQ(controller_->AddTracksToPlaylist(CPlaylistItem(Playlist(kNameB)), {&added}), 0);
         },
         kNameB},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(controller_->SelectPlaylist(c.played(), nullptr));
        controller_->Play();
        ASSERT_TRUE(RunUntilPlaying());
        controller_->Stop();
        Pump();
        ASSERT_FALSE(AnyPlaying());
        c.letGo();
        ASSERT_EQ(CPlaylistItem(controller_->Model().GetCurrentPlaylist()).GetStoredName(), c.currentAfter);
        // The seek stops what the window played last, then plays the current entry from 1 s.
        controller_->Seek(1000, TrackLength());
        ASSERT_TRUE(RunUntilPlaying());
        EXPECT_EQ(controller_->CommandWindow().StartPosition(), 1000);
        ASSERT_TRUE(RunUntil([&] { return controller_->Position() > 1000; }, 2000));
        EXPECT_LT(controller_->Position(), 1500);
        EXPECT_EQ(CPlaylistItem(controller_->Model().GetCurrentPlaylist()).GetStoredName(), c.currentAfter);
        controller_->StopNow();
        Pump();
    }
}

}  // namespace
}  // namespace controller_test
