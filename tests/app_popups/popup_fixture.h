// The pop-ups over the real player, controller, core and stream processor: a media folder of tracks
// written by the title package writer (lyrics, page sequences of pictures made by ImageMagick, a track
// with neither), played on the simulated wave-out and the layer's manual clock. A listener of our own
// notes when each event of the core arrived.
#pragma once

#include <string>
#include <vector>

#include "app/windows/popups/lyrics_dialog.h"
#include "app/windows/popups/picture_dialog.h"
#include "tests/app_windows/player_fixture.h"

namespace popups_test {

struct TimedEvent {
    int32_t id;
    uint64_t atMs;
};

class EventClock final : public IEventListener {
public:
    HRESULT OnEvent(int32_t id, void*) override;
    std::vector<TimedEvent> events;
    // The time of the first event `id` at or after `fromMs`; 0 when none came.
    uint64_t First(int32_t id, uint64_t fromMs = 0) const;
    int Count(int32_t id, uint64_t fromMs = 0) const;
};

// The media: picture files (host paths) and the tracks' layer paths.
struct PopupMedia {
    std::string pictureA, pictureB, pictureC;  // 160x120, 200x100 and 120x150
    std::string lyricsTrack;                   // lyrics only
    std::string slidesTrack;                   // sequences (A, B) and (C), and lyrics
    std::string plainTrack;                    // neither
    std::string folder;
    // A page (180x130) with one button at kButtonLeft, kButtonTop: its normal, hover and pressed
    // pictures (40x24), the track of that one page and the folder that holds only that track.
    std::string buttonPage, buttonNormal, buttonHover, buttonPressed;
    std::string buttonTrack;
    std::string buttonFolder;
};

inline constexpr int kButtonLeft = 20;
inline constexpr int kButtonTop = 10;
inline constexpr int kButtonWidth = 40;
inline constexpr int kButtonHeight = 24;

class PopupTest : public player_test::PlayerTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the player playing `track` (a layer path) with both pop-ups attached.
    void PlayTrack(const std::string& track);
    // Steps the clock 10 ms at a time until the condition holds; false past the limit.
    template <class Condition>
    bool StepUntil(Condition condition, uint64_t limitMs = 10000)
    {
        for (uint64_t done = 0; done <= limitMs; done += 10) {
            Settle();
            if (condition())
                return true;
            Advance(10);
        }
        return false;
    }
    uint64_t Now() const;
    CLyricsDlg& Lyrics() { return player_->LyricsPopup(); }
    CPictureDlg& Picture() { return player_->PicturePopup(); }
    bool LyricsShown() { return Lyrics().Exists() && IsWindowVisible(Lyrics().m_hWnd); }
    bool PictureShown() { return Picture().Exists() && IsWindowVisible(Picture().m_hWnd); }
    RECT WindowRectOf(HWND hwnd) const;
    // The current page's picture size, {0, 0} without one.
    SIZE PageSize();

    static const PopupMedia& Media();
    EventClock clock_;
    int32_t clockCookie_ = 0;
};

}  // namespace popups_test
