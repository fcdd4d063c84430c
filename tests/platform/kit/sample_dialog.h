// A small dialog declared in code, shared by the headless tests and the X11 sample program: a text, a
// check box, OK (the default), Cancel and Apply; every button ends the dialog with its id.
#pragma once

#include "platform/dialogs/dialogs.h"

namespace kit_sample {

constexpr int kCheckId = 10;
constexpr int kApplyId = 11;

const platform::dialogs::DialogTemplate& SampleDialog();
INT_PTR SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// An owner window class for the samples: a plain window painted in the window colour.
HWND CreateOwner(int x, int y, int width, int height);

}  // namespace kit_sample
