// The window classes of the skinned controls, registered once at start-up by the application object:
// each is a plain DefWindowProc class (class style 0, arrow cursor, no background brush) whose windows
// the framework objects take over. Each answers nonzero on success (a class already registered counts).
#pragma once

#include "platform/mfc/afxwin.h"

BOOL RegisterFocusRadioButtonClass();
BOOL RegisterScrollTextClass();
BOOL RegisterStaticBitmapClass();
BOOL RegisterOwnerDrawScrollBarClass();

namespace kit {
constexpr const char* kFocusRadioButtonClass = "FocusRadioButton";
constexpr const char* kScrollTextClass = "ScrollText";
constexpr const char* kStaticBitmapClass = "StaticBitmap";
constexpr const char* kOwnerDrawScrollBarClass = "COwnerDrawScrollBar";
}  // namespace kit
