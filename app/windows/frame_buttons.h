// The frame buttons of a self-framed window's bitmap title bar (close, minimise, help): their looks
// (up, down, hover, inactive) and their press, hover and capture states as the mouse moves over the bar.
// The window answers their hit codes to WM_NCHITTEST, hands its non-client mouse messages here, and
// draws the bar and then the buttons. Hover and press need the mouse captured while the pointer is on a
// button, so that leaving it is seen.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/mfc/afxwin.h"

struct FrameButtonLook {
    UINT hit;  // HTCLOSE, HTMINBUTTON, HTHELP
    const char* up;
    const char* down;
    const char* hover;
    const char* inactive;
    int x, y;  // window pixels
};

// A skinned dialog's frame: its client background, its title bars and where its close button sits.
// Bars left null are chosen later (the progress window's follow its mode).
struct SkinnedFrameRow {
    const char* background;
    const char* barActive;
    const char* barInactive;
    int closeX, closeY;  // window pixels
};

namespace frames {
inline constexpr SkinnedFrameRow kProgress{"01RIPPROG_BASE", nullptr, nullptr, 304, 2};
inline constexpr SkinnedFrameRow kCheckOut{"04CHECKOUT_BASE", "04CHECKOUTBAR_U", "04CHECKOUTBAR_X", 714, 2};
inline constexpr SkinnedFrameRow kCheckIn{"06CHECKIN_BASE", "06CHECKINBAR_U", "06CHECKINBAR_X", 434, 2};
inline constexpr SkinnedFrameRow kSettings{"03SETTEI_BASE_NEW", "03SETTEIBAR_U", "03SETTEIBAR_X", 514, 2};
inline constexpr SkinnedFrameRow kFileConvert{"08FILECONVERT_BASE", "08FILECONVERTBAR_U", "08FILECONVERTBAR_X", 714,
                                               2};
inline constexpr SkinnedFrameRow kDetail{"10DETAIL_BASE_EX", "10DETAILBAR_U", "10DETAILBAR_X", 294, 2};
inline constexpr SkinnedFrameRow kRecord{"07RECORD_BASE", "07ROKUONBAR_U", "07ROKUONBAR_X", 574, 2};
inline constexpr SkinnedFrameRow kCddbSettings{"11CDDBSET_BASE", "11CDDBSETBAR_U", "11CDDBSETBAR_X", 415, 2};
inline constexpr SkinnedFrameRow kCdDetailSettings{"02SYOUSAISET_BASE_NEW", "02SYOUSAISETBAR_U", "02SYOUSAISETBAR_X",
                                                   317, 2};
}  // namespace frames

class CFrameButtons {
public:
    struct State {
        int hover = 0;
        int pressed = 0;
        int captured = 0;
    };

    // The buttons in the order they react and draw.
    void Load(std::span<const FrameButtonLook> looks);
    // The hit code of a point in window pixels, 0 when it is on no button.
    UINT HitTest(CPoint windowPoint) const;
    bool AnyCaptured() const;
    // A press of the left button on `hit`; false (nothing done) when it is no button's.
    bool Press(CWnd* window, UINT hit);
    // The pointer over `hit` (any code); true when the look changed.
    bool Move(CWnd* window, UINT hit);
    // The release over `hit`: the button pressed and released on itself, else 0.
    UINT Release(UINT hit);
    // The release seen by the window holding the capture: every button lets the capture go.
    void DropCaptures();
    // Draws each button at its place in the window's DC: while active its down, hover or up look, else
    // its inactive look.
    void Draw(CDC* dc, bool active);
    // Draws the window's frame: the bar (active or inactive) across its top, then the buttons on it.
    void DrawFrame(CWnd* window, CBitmap& activeBar, CBitmap& inactiveBar, bool active);

    const State& StateOf(UINT hit) const;
    int ButtonDown() const { return buttonDown_; }

private:
    struct Button {
        FrameButtonLook look;
        CBitmap up, down, hover, inactive;
        State state;
    };
    std::vector<std::unique_ptr<Button>> buttons_;
    int buttonDown_ = 0;
};
