// The skin's palette: the player and playlist windows are dark (their texts are white), the dialogs are
// light paper (their static texts, check boxes and radio buttons keep the default black), and the plates
// under scrolling texts suit the colour their window writes on them. The skin tool draws with these, and
// the tests hold every text colour against them.
#pragma once

#include <cstdint>

namespace app::resources::skins {

struct Rgb {
    uint8_t r, g, b;
};

// Player and playlist windows.
inline constexpr Rgb kBody{40, 52, 66};
inline constexpr Rgb kBodyLight{52, 66, 82};
inline constexpr Rgb kEdge{20, 28, 36};
inline constexpr Rgb kDisplay{13, 20, 28};
inline constexpr Rgb kDisplayEdge{58, 74, 90};
inline constexpr Rgb kAccent{64, 181, 199};
inline constexpr Rgb kAccentLight{140, 204, 217};

// Buttons: a face gradient, the label ink, the hover face.
inline constexpr Rgb kFaceTop{84, 102, 120};
inline constexpr Rgb kFaceBottom{59, 71, 87};
inline constexpr Rgb kHoverTop{69, 115, 133};
inline constexpr Rgb kHoverBottom{44, 78, 92};
inline constexpr Rgb kFaceInk{232, 240, 245};
inline constexpr Rgb kFaceInkDisabled{125, 138, 150};

// Title bars: active and inactive gradients and their title inks.
inline constexpr Rgb kBarTop{33, 107, 122};
inline constexpr Rgb kBarBottom{20, 71, 84};
inline constexpr Rgb kBarInk{232, 240, 245};
inline constexpr Rgb kBarGreyTop{77, 84, 92};
inline constexpr Rgb kBarGreyBottom{56, 61, 69};
inline constexpr Rgb kBarGreyInk{200, 205, 210};
inline constexpr Rgb kCloseHover{176, 58, 58};

// Dialogs: the paper, its frame, panels on it, and the inks of the labels drawn on it.
inline constexpr Rgb kPaper{226, 232, 238};
inline constexpr Rgb kPaperEdge{120, 134, 148};
inline constexpr Rgb kPanel{238, 242, 246};
inline constexpr Rgb kPanelEdge{184, 195, 206};
inline constexpr Rgb kInk{31, 41, 54};
inline constexpr Rgb kHeadingInk{18, 84, 97};

// Plates under scrolling texts: light under black text, dark under white text, and a middle tone for
// the space figures, which turn from black to white when they are switched off.
inline constexpr Rgb kPlateLight{248, 250, 252};
inline constexpr Rgb kPlateMiddle{110, 118, 126};

}  // namespace app::resources::skins
