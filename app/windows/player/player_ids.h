// The player window's template, control ids, messages, commands and timers.
#pragma once

#include "platform/types.h"

namespace player {

inline constexpr UINT kTemplateId = 658;

// Controls.
inline constexpr int kSourceCdRadio = 1156;
inline constexpr int kSourcePcRadio = 1157;
inline constexpr int kSourceCardRadio = 1158;
inline constexpr int kStop = 1004;
inline constexpr int kPause = 1155;
inline constexpr int kPlay = 1003;
inline constexpr int kPrevious = 1006;
inline constexpr int kNext = 1007;
inline constexpr int kVolumeDown = 1111;
inline constexpr int kVolumeSlider = 1110;
inline constexpr int kVolumeUp = 1113;
inline constexpr int kPositionSlider = 1105;
inline constexpr int kWeb = 1010;
inline constexpr int kRecord = 1112;
inline constexpr int kRepeat = 1032;
inline constexpr int kCheckOut = 1148;
inline constexpr int kList = 1015;
inline constexpr int kFileConvert = 1150;
inline constexpr int kOption = 1014;
inline constexpr int kQuit = 1001;
inline constexpr int kPlaylistText = 1143;
inline constexpr int kTitleText = 1142;
inline constexpr int kArtistText = 1151;
inline constexpr int kNumberDisplay = 1144;
inline constexpr int kTimeDisplay = 1147;
inline constexpr int kSignDisplay = 1149;
inline constexpr int kStateDisplay = 1164;
inline constexpr int kPlaylistLabel = 1162;
inline constexpr int kTitleLabel = 1169;
inline constexpr int kArtistLabel = 1170;
inline constexpr int kNumberLabel = 1171;
inline constexpr int kRepeatPicture = 1146;

// Messages the player window handles.
inline constexpr UINT UM_TOOL_DIALOG_CLOSED = 0x465;
inline constexpr UINT UM_SHOW_PLAYER_MESSAGE = 0x46E;
inline constexpr UINT UM_SET_BUSY = 0x46F;
inline constexpr UINT UM_GET_PLAYER_RECT = 0x472;
inline constexpr UINT UM_KEY_COMMAND = 0x47D;

// Commands of the tray menu.
inline constexpr UINT ID_TRAY_MINIMIZE = 32771;
inline constexpr UINT ID_TRAY_EXIT = 32772;
inline constexpr UINT ID_TRAY_ABOUT = 32773;
inline constexpr UINT kTrayMenuResource = 137;

// Timers: line n scrolls on timers 2n+1 (start) and 2n+2 (step).
inline constexpr UINT_PTR TIMER_TEMP_DISPLAY = 101;
inline constexpr UINT kScrollStartMs = 2000;
inline constexpr UINT kScrollStepMs = 100;
inline constexpr UINT kTempDisplayMs = 5000;

// What UM_TOOL_DIALOG_CLOSED tells: which dialog closed.
inline constexpr int kRecordDialogClosed = 2;
inline constexpr int kCheckOutDialogClosed = 4;
inline constexpr int kConversionDialogClosed = 6;

// Non-client hit codes of the frame buttons.
inline constexpr UINT kHitClose = 20;
inline constexpr UINT kHitMinimize = 8;
inline constexpr UINT kHitHelp = 21;

}  // namespace player
