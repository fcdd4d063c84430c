// The notices the library controller sends and posts to the program's windows, and the commands of its
// own command window.
#pragma once

#include "platform/types.h"

constexpr UINT UM_CONTROLLER_NOTIFY = 0x46C;
constexpr UINT UM_PROGRESS_STEP = 0x476;
constexpr UINT UM_PROGRESS_NEXT_ITEM = 0x477;
constexpr UINT UM_PROGRESS_PERCENT = 0x478;

// WM_COMMAND ids.
constexpr UINT ID_PLAY_NEXT_AFTER_END = 32861;
constexpr UINT ID_CARD_REMOVED = 32862;
constexpr UINT ID_CD_REMOVED = 32863;
constexpr UINT ID_REFRESH_TRACK_INFO = 32864;
constexpr UINT ID_PROCESS_DEVICE_QUEUE = 32865;

constexpr UINT ID_PLAYCMD_PLAY = 1174;
constexpr UINT ID_PLAYCMD_STOP = 1175;
constexpr UINT ID_PLAYCMD_PAUSE = 1176;
constexpr UINT ID_PLAYCMD_PLAY_FROM = 1179;
constexpr UINT ID_PLAYCMD_BUSY = 1185;

// The player's pause button.
constexpr UINT IDC_PLAYER_PAUSE = 1155;
