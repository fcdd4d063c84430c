/*
 * Supplies a fixed dialog template, the procedure that ends it and a plain window to own it. A
 * caller hands SampleDialog and SampleProc together to a modal dialog call, with CreateOwner's
 * window or null as owner. The two are tied by the button ids: a new closing button needs an entry
 * in both.
 */
#include "tests/platform/kit/sample_dialog.h"

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/user/user.h"

namespace kit_sample {

const platform::dialogs::DialogTemplate& SampleDialog()
{
    // Built on the first call and kept for the whole run, so callers may hold its address.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
        d.cx = 180;
        d.cy = 80;
        // The texts are Shift-JIS bytes written as escapes, so they do not depend on the source
        // file's encoding.
        d.title = "\x83\x54\x83\x93\x83\x76\x83\x8b";  // "サンプル"
        d.items = {
            // "曲名を確認してください"
            {"Static", "\x8b\xc8\x96\xbc\x82\xf0\x8a\x6d\x94\x46\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2", -1,
             SS_LEFT, 0, 8, 8, 164, 12},
            {"Button", "\x8e\x9f\x89\xf1\x82\xe0\x95\x5c\x8e\xa6", kCheckId, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 26, 120,
             12},  // "次回も表示"
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 8, 56, 50, 16},
            {"Button", "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 65, 56, 50,
             16},  // "キャンセル"
            {"Button", "\x93\x4b\x97\x70", kApplyId, BS_PUSHBUTTON | WS_TABSTOP, 0, 122, 56, 50, 16},  // "適用"
        };
        return d;
    }();
    return dialog;
}

INT_PTR SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // TRUE lets the dialog manager set the initial focus.
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // The check box's id is left out, so ticking it does not close the dialog.
        if (id == IDOK || id == IDCANCEL || id == kApplyId) {
            EndDialog(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

namespace {

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateOwner(int x, int y, int width, int height)
{
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = OwnerProc;
        // A class brush may be a system colour's index plus one; the one keeps index 0 from
        // looking like no brush.
        c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
        c.lpszClassName = "KitSampleOwner";
        return RegisterClassA(&c) != 0;
    }();
    (void)registered;
    // Visible from the start; a caller that wants it hidden hides it afterwards, and destroys it
    // when done.
    return CreateWindowExA(0, "KitSampleOwner", "Owner", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

}  // namespace kit_sample
