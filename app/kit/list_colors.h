// The colours and font of the list panes, shared by the pane, its list and its header.
#pragma once

#include "platform/mfc/afxwin.h"

namespace kit {
constexpr const char* kListFontFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // "ＭＳ ゴシック"
constexpr COLORREF kListBackground = RGB(40, 39, 107);
constexpr COLORREF kListSelection = RGB(153, 255, 153);
constexpr COLORREF kHeaderFace = RGB(199, 195, 217);
constexpr COLORREF kHeaderShadow = RGB(90, 84, 153);
constexpr COLORREF kPaneFace = RGB(182, 184, 216);
// The transfer lists' texts of a waiting row and of the title being transferred, dark enough to read at
// 4.5:1 on the list's white and on a selected row's button face (white and pure red did not).
constexpr COLORREF kTransferWaitingText = RGB(72, 72, 72);
constexpr COLORREF kTransferringText = RGB(153, 0, 0);
}  // namespace kit
