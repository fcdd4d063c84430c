// The event manager's hidden window and the card device callback: card changes arrive on the card
// device plug-in's threads and reach the GUI thread as message WM_CARDDEVICEEVENT to that window.
#pragma once

#include <cstdint>

#include "platform/user/user_types.h"

namespace zov {

constexpr const char* kEventManagerWindowClass = "EventManager_Wnd";
// wParam: device number in bits 16-31, event in bits 0-15; lParam: drive number.
constexpr UINT WM_CARDDEVICEEVENT = 1681;

// The PD_DeviceCallback the event manager registers; the user word is its window. Touches no object.
void CardDeviceCallback(uint32_t device, uint32_t event, uint32_t drive, uintptr_t window);
LRESULT EventManagerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace zov
