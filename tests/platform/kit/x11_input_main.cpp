// A dialog with two edits and a drop-down list over a window created visible, as real X windows, for the
// xdotool test around it. Once the dialog shows, the program prints
// "ready <edit 1> <edit 2> <list>", each a screen point to click (near the edits' right ends, so that a
// click puts the caret after the text), then one line per thing the script looks for:
// "text <id> <text>" for every change of an edit, "dropdown" and "closeup" for the list, "moved <x> <y>"
// for a move of the dialog, and "end <result>" when it ends. F2 holds the windows' thread: the program says
// "held" and reads a line from its input before it goes on, so that the X events sent meanwhile reach it
// together.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"
#include "platform/kernel/threads.h"
#include "platform/present/present.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"

namespace {

constexpr int kFirstEdit = 100, kSecondEdit = 101, kList = 102;

const platform::dialogs::DialogTemplate& InputDialog()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.pixels = true;
        d.x = 100;
        d.y = 100;
        d.cx = 300;
        d.cy = 160;
        d.title = "kit input";
        d.items = {
            {"Edit", "", kFirstEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 200, 22},
            {"Edit", "", kSecondEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 42, 200, 22},
            {"ComboBox", "", kList, CBS_DROPDOWNLIST | WS_TABSTOP, 0, 10, 74, 200, 100},
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 220, 10, 70, 24},
            {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 220, 42, 70, 24},
        };
        return d;
    }();
    return dialog;
}

__attribute__((format(printf, 1, 2))) void Say(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::printf("\n");
    std::fflush(stdout);
}

INT_PTR InputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        for (const char* entry : {"first", "second", "third"})
            SendDlgItemMessageA(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        SendDlgItemMessageA(dialog, kList, CB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_MOVE: {
        RECT r{};
        GetWindowRect(dialog, &r);
        Say("moved %d %d", static_cast<int>(r.left), static_cast<int>(r.top));
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if ((id == kFirstEdit || id == kSecondEdit) && code == EN_CHANGE) {
            char text[256] = {};
            GetDlgItemTextA(dialog, id, text, sizeof text);
            Say("text %d %s", id, text);
        } else if (id == kList && (code == CBN_DROPDOWN || code == CBN_CLOSEUP)) {
            Say(code == CBN_DROPDOWN ? "dropdown" : "closeup");
        } else if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT CALLBACK HoldOnF2(int code, WPARAM removed, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && removed && msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
        Say("held");
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::exit(1);
    }
    return CallNextHookEx(nullptr, code, removed, lParam);
}

POINT ClickPoint(HWND dialog, int id, bool rightEnd)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return POINT{rightEnd ? r.right - 6 : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

int main()
{
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    HWND owner = kit_sample::CreateOwner(40, 40, 480, 320);
    SetWindowTextA(owner, "kit owner");
    HHOOK hold = SetWindowsHookExA(WH_GETMESSAGE, HoldOnF2, nullptr, GetCurrentThreadId());
    platform::dialogs::SetModalIdleHandler([announced = false](HWND dialog) mutable {
        if (!announced && platform::present::Presented(dialog)) {
            announced = true;
            const POINT first = ClickPoint(dialog, kFirstEdit, true), second = ClickPoint(dialog, kSecondEdit, true),
                        list = ClickPoint(dialog, kList, false);
            Say("ready %d %d %d %d %d %d", static_cast<int>(first.x), static_cast<int>(first.y), static_cast<int>(second.x),
                static_cast<int>(second.y), static_cast<int>(list.x), static_cast<int>(list.y));
        }
        WaitMessage();
    });
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &InputDialog(), owner, InputProc, 0);
    Say("end %d", static_cast<int>(result));
    UnhookWindowsHookEx(hold);
    DestroyWindow(owner);
    platform::present::Stop();
    return 0;
}
