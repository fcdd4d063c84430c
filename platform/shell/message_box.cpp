// MessageBox: a modal dialog laid out from the text's extent, with the buttons of its type; Esc
// answers Cancel (or No, or OK when it is the only button).
#include <algorithm>
#include <deque>
#include <utility>
#include <mutex>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/input/input.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

using namespace platform::dialogs;

namespace {

// Guards Answers() and Asked(). MessageBoxA lets go of it before the dialog opens, so other
// threads and nested boxes can still ask.
std::mutex g_lock;
std::deque<int>& Answers()
{
    static auto* answers = new std::deque<int>;
    return *answers;
}
std::vector<platform::shell::test::AskedBox>& Asked()
{
    static auto* asked = new std::vector<platform::shell::test::AskedBox>;
    return *asked;
}

struct ButtonSpec {
    int id;
    const char* text;  // code page 932
};

// "OK", "キャンセル", "はい(&Y)", "いいえ(&N)", "中止(&A)", "再試行(&R)", "無視(&I)"
const ButtonSpec kOk{IDOK, "OK"};
const ButtonSpec kCancel{IDCANCEL, "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b"};
const ButtonSpec kYes{IDYES, "\x82\xcd\x82\xa2(&Y)"};
const ButtonSpec kNo{IDNO, "\x82\xa2\x82\xa2\x82\xa6(&N)"};
const ButtonSpec kAbort{IDABORT, "\x92\x86\x8e\x7e(&A)"};
const ButtonSpec kRetry{IDRETRY, "\x8d\xc4\x8e\x8e\x8d\x73(&R)"};
const ButtonSpec kIgnore{IDIGNORE, "\x96\xb3\x8e\x8b(&I)"};

// The order is the order from left to right, and the default button's index in MessageBoxA counts
// along it. MB_OK and types without a case of their own get the single OK button.
std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {kOk, kCancel};
    case MB_ABORTRETRYIGNORE:
        return {kAbort, kRetry, kIgnore};
    case MB_YESNOCANCEL:
        return {kYes, kNo, kCancel};
    case MB_YESNO:
        return {kYes, kNo};
    case MB_RETRYCANCEL:
        return {kRetry, kCancel};
    default:
        return {kOk};
    }
}

// Lives on MessageBoxA's stack and reaches BoxProc as a pointer, so it must outlast the modal
// dialog.
struct BoxData {
    std::vector<ButtonSpec> buttons;
};

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The default button starts with the focus.
        const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the first tab stop, which need not be the default button.
        if (HWND button = GetDlgItem(dialog, LOWORD(def))) {
            SetFocus(button);
            return FALSE;
        }
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const auto* data = reinterpret_cast<const BoxData*>(GetWindowLongPtrA(dialog, DWLP_USER));
        int id = LOWORD(wParam);
        // Esc on a Yes/No box answers IDNO and on an OK box IDOK. Abort/Retry/Ignore has no button
        // to stand for it, so the message is swallowed and the box stays open.
        if (id == IDCANCEL && data) {
            // Esc or the close box: Cancel when there is one, else No, else the only OK.
            auto has = [&](int wanted) {
                return std::any_of(data->buttons.begin(), data->buttons.end(), [&](const ButtonSpec& b) { return b.id == wanted; });
            };
            if (!has(IDCANCEL)) {
                if (has(IDNO))
                    id = IDNO;
                else if (data->buttons.size() == 1)
                    id = data->buttons[0].id;
                else
                    return TRUE;
            }
        }
        EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

namespace platform::shell::test {

void QueueMessageBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Answers().push_back(answer);
}

void ClearMessageBoxAnswers()
{
    std::lock_guard<std::mutex> guard(g_lock);
    Answers().clear();
}

std::vector<AskedBox> TakeAskedBoxes()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Handing over the list and emptying it happen under one lock, so no box is lost or reported
    // twice between two calls.
    return std::exchange(Asked(), {});
}

}  // namespace platform::shell::test

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string body = text ? text : "";
    // Only a null caption gets the default title; an empty one stays empty.
    const std::string title = caption ? caption : "\x83\x47\x83\x89\x81\x5b";  // "エラー"
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Recorded before the answers are looked at, so scripted and real boxes both appear in
        // TakeAskedBoxes().
        Asked().push_back({owner, body, title, type});
        if (!Answers().empty()) {
            const int answer = Answers().front();
            Answers().pop_front();
            return answer;
        }
    }
    BoxData data{ButtonsOf(type)};
    // Lay out: the text wrapped at 360 pixels, the buttons in a row under it, centred.
    HDC measure = CreateCompatibleDC(nullptr);
    // The right edge goes in as the wrapping width. DT_CALCRECT draws nothing and writes the
    // text's real extent back, from which the box is sized. DT_NOPREFIX matches the label's
    // SS_NOPREFIX, so an ampersand is measured as it is shown.
    RECT textRect{0, 0, 360, 0};
    DrawTextA(measure, body.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    DeleteDC(measure);
    constexpr int kMargin = 12, kButtonWidth = 80, kButtonHeight = 24, kGap = 8;
    // There is one gap fewer than there are buttons: three buttons take 3 * 88 - 8 = 256 pixels,
    // which makes the box at least 280 wide however short the text.
    const int buttonsWidth = static_cast<int>(data.buttons.size()) * (kButtonWidth + kGap) - kGap;
    const int width = std::max<int>(textRect.right + 2 * kMargin, buttonsWidth + 2 * kMargin);
    // Three margins: above the text, between text and buttons, and below the buttons. Text 16
    // pixels high gives 12 + 16 + 12 + 24 + 12 = 76.
    const int height = kMargin + textRect.bottom + kMargin + kButtonHeight + kMargin;
    DialogTemplate box;
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    box.pixels = true;
    box.cx = width;
    box.cy = height;
    box.title = title;
    box.items.push_back({"Static", body, -1, SS_LEFT | SS_NOPREFIX, 0, kMargin, kMargin, textRect.right, textRect.bottom});
    // Bits 8 to 11 of the type hold the default button's index, so MB_DEFBUTTON2 (0x100) gives 1.
    // The index is capped at the last button: MB_DEFBUTTON3 on a Yes/No box picks No, and BoxProc
    // always finds a default to focus.
    const int defaultIndex = std::min<int>(static_cast<int>((type >> 8) & 0xF), static_cast<int>(data.buttons.size()) - 1);
    // In a box 384 wide, two buttons take 168 pixels, so they start at 108 and 196.
    int x = (width - buttonsWidth) / 2;
    for (size_t i = 0; i < data.buttons.size(); ++i) {
        // WS_GROUP on the first button alone makes the row one group, within which the arrow keys
        // move.
        const DWORD style = WS_TABSTOP | (static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                            (i == 0 ? WS_GROUP : 0);
        box.items.push_back({"Button", data.buttons[i].text, data.buttons[i].id, style, 0, x,
                             height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight});
        x += kButtonWidth + kGap;
    }
    const INT_PTR answer = DialogBoxIndirectParamA(nullptr, &box, owner, BoxProc, reinterpret_cast<LPARAM>(&data));
    // A dialog that could not be created answers a negative value, which becomes 0, MessageBox's
    // own sign of failure.
    return answer < 0 ? 0 : static_cast<int>(answer);
}
