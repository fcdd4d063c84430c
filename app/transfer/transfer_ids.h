// The messages and commands the transfer dialogs and their progress window exchange.
#pragma once

#include "app/kit/editable_list.h"  // UM_VALIDATE_NEW_NAME, asked by the dialogs' editable lists
#include "platform/types.h"

// An engine status for the running transfer (wParam the code).
constexpr UINT UM_TRANSFER_STATUS = 0x47C;
// The total bar's position (lParam), sent by the progress window to itself.
constexpr UINT UM_PROGRESS_TOTAL = 0x6BD;
// The progress notice's second number.
constexpr UINT UM_PROGRESS_STEP_ALT = 0x6BC;

// Commands from the progress window to its owner.
constexpr UINT ID_TRANSFER_ROW_DONE = 138;
constexpr UINT ID_TRANSFER_FINISHED = 139;
constexpr UINT ID_TRANSFER_CANCEL = 140;
constexpr UINT ID_TRANSFER_NEXT_ITEM = 1180;
constexpr UINT ID_CARD_SEND_NEXT_ITEM = 1181;
constexpr UINT ID_CARD_SEND_FINISHED = 1182;
constexpr UINT ID_CARD_SEND_CANCEL = 1183;
// The check-in window closed (to the check-out dialog).
constexpr UINT ID_CHECKIN_CLOSED = 1184;
