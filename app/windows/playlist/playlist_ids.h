// The playlist window's template, control ids, messages and commands.
#pragma once

#include "platform/types.h"

namespace playlist {

inline constexpr UINT kTemplateId = 659;
inline constexpr UINT kMenuResource = 137;

// Controls.
inline constexpr int kPlaylistPane = 1002;
inline constexpr int kTrackPane = 1003;
inline constexpr int kDeleteButton = 1141;
inline constexpr int kCheckInButton = 1142;
inline constexpr int kMoveToPcButton = 1143;
inline constexpr int kDetailButton = 1139;
inline constexpr int kCloseButton = 1160;

// Messages the window handles.
inline constexpr UINT UM_PANE_ACTIVATE = 0x466;
inline constexpr UINT UM_PANE_CLEAR_SELECTION = 0x467;
inline constexpr UINT UM_PANE_ENSURE_SELECTION = 0x468;
inline constexpr UINT UM_VALIDATE_NEW_NAME = 0x469;
inline constexpr UINT UM_NAME_EDIT_DONE = 0x46A;
inline constexpr UINT UM_CONTROLLER_NOTIFY = 0x46C;
inline constexpr UINT UM_IS_ALL_TRACKS_LIST = 0x471;
inline constexpr UINT UM_KEY_COMMAND = 0x47D;
// Sent to the player.
inline constexpr UINT UM_SET_BUSY = 0x46F;

// Commands.
inline constexpr UINT ID_NEW_PLAYLIST = 32779;
inline constexpr UINT ID_RENAME_PLAYLIST = 32774;
inline constexpr UINT ID_DELETE_PLAYLIST = 32781;
inline constexpr UINT ID_DELETE_TRACKS = 32782;
inline constexpr UINT ID_EDIT_TRACK_INFO = 32783;

// Panes as the messages name them.
inline constexpr int kPlaylists = 0;
inline constexpr int kTracks = 1;

// The skin's places, in pixels.
inline constexpr int kCloseBoxX = 578;
inline constexpr int kCloseBoxY = 4;
inline constexpr int kButtonTop = 216;
inline constexpr int kPlaylistPaneSplitX = 230;  // a drag's x (client) at or left of it is over the playlists
inline constexpr int kDockDistance = 20;
inline constexpr UINT kAutoScrollStepMs = 50;
inline constexpr int kMaxPlaylistTracks = 100;  // a playlist holds fewer
inline constexpr int kMaxCardPlaylistRows = 99;

}  // namespace playlist
