/*
 * Drives controls with simulated mouse and keyboard input and records what they report to a common
 * parent window. SetUp creates that window; the input helpers feed in input and pump until idle,
 * and whatever a control then tells the parent reaches ParentProc, which appends an Event to a
 * list shared by the whole file. Take empties that list, so a call returns what was reported since
 * it was last emptied.
 */
#include "tests/platform/controls/control_fixture.h"

#include <sstream>

namespace controls_test {

namespace {
std::vector<Event> g_events;
// ParentProc is static and gets no fixture object, so it reaches the running test's handlers
// through this pointer. It is null outside a test, which ParentProc checks before each use.
ControlTest* g_current = nullptr;
}  // namespace

std::string TextOf(HWND hwnd)
{
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::string Describe(const std::vector<Event>& events)
{
    // Codes print as signed numbers because common notification codes are small negative values
    // held in a UINT: NM_CLICK shows as -2, not 4294967294.
    std::ostringstream out;
    for (const Event& e : events)
        out << "{0x" << std::hex << e.message << ", " << std::dec << static_cast<int>(e.code) << ", id " << e.id << ", value "
            << e.value << ", new 0x" << std::hex << e.newState << ", old 0x" << e.oldState << std::dec << "} ";
    return out.str();
}

LRESULT CALLBACK ControlTest::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        g_events.push_back({WM_COMMAND, HIWORD(wParam), LOWORD(wParam)});
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A scroll bar control passes its handle in lParam; a window's built-in bar passes null
        // and is recorded with id 0. The position is the signed high word, so it holds only 16
        // bits.
        g_events.push_back({message, LOWORD(wParam), lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0,
                            static_cast<SHORT>(HIWORD(wParam))});
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Event e{WM_NOTIFY, header->code, static_cast<int>(header->idFrom)};
        const UINT code = header->code;
        if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == LVN_INSERTITEM || code == LVN_DELETEITEM ||
            code == LVN_BEGINDRAG) {
            auto* n = reinterpret_cast<NMLISTVIEW*>(lParam);
            e.value = n->iItem;
            e.newState = n->uNewState;
            e.oldState = n->uOldState;
        } else if (code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK) {
            e.value = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
        } else if (code == HDN_BEGINTRACKA || code == HDN_TRACKA || code == HDN_ENDTRACKA || code == HDN_ITEMCHANGINGA ||
                   code == HDN_ITEMCHANGEDA || code == HDN_ITEMCLICKA) {
            auto* n = reinterpret_cast<NMHEADERA*>(lParam);
            // The recorded value is the column width held in the item, or -1 when the notice
            // carries no item.
            e.value = n->pitem ? n->pitem->cxy : -1;
        }
        // Custom-draw notices come with painting and would upset exact comparisons, so they go
        // only to the handler. The others are recorded before the handler answers, so a refused
        // change is in the list too.
        if (code != NM_CUSTOMDRAW)
            g_events.push_back(e);
        return g_current && g_current->onNotify_ ? g_current->onNotify_(header) : 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        if (g_current && g_current->onCtlColor_)
            return reinterpret_cast<LRESULT>(g_current->onCtlColor_(message, reinterpret_cast<HDC>(wParam)));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        if (g_current && g_current->background_) {
            RECT client{};
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, g_current->background_);
            return 1;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void ControlTest::SetUp()
{
    platform::clock::UseManualClock();
    platform::input::ResetInputState();
    // The class outlives a single test and registering its name twice would fail, so the static
    // does it once per process.
    static const ATOM registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = ParentProc;
        c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
        c.lpszClassName = "ControlTestParent";
        return RegisterClassA(&c);
    }();
    ASSERT_NE(registered, 0);
    g_current = this;
    parent_ = CreateWindowExA(0, "ControlTestParent", "controls", WS_POPUP | WS_VISIBLE, 100, 100, 500, 400, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    SetActiveWindow(parent_);
    Pump();
    g_events.clear();
}

void ControlTest::TearDown()
{
    // Destroyed while g_current is still set, so messages sent during destruction still find the
    // handlers.
    DestroyWindow(parent_);
    Pump();
    g_current = nullptr;
    g_events.clear();
}

HWND ControlTest::Create(const char* className, DWORD style, int x, int y, int width, int height, int id, const char* text)
{
    // For a child window the menu argument carries the control id, which returns in WM_COMMAND and
    // in idFrom.
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent_,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    Pump();
    // This also drops unread events of controls made earlier, so take those before creating
    // another.
    g_events.clear();
    return control;
}

namespace {
POINT ToScreen(HWND control, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(control, &p);
    return p;
}
}  // namespace

void ControlTest::Press(HWND control, int x, int y, platform::input::Button button)
{
    platform::input::MouseMove(ToScreen(control, x, y));
    platform::input::MouseButton(ToScreen(control, x, y), button, true);
    Pump();
}

void ControlTest::Release(HWND control, int x, int y, platform::input::Button button)
{
    platform::input::MouseButton(ToScreen(control, x, y), button, false);
    Pump();
}

void ControlTest::Move(HWND control, int x, int y)
{
    platform::input::MouseMove(ToScreen(control, x, y));
    Pump();
}

void ControlTest::Click(HWND control, int x, int y)
{
    Press(control, x, y);
    Release(control, x, y);
}

void ControlTest::Key(UINT vk)
{
    platform::input::Key(vk, true);
    Pump();
    platform::input::Key(vk, false);
    Pump();
}

std::vector<Event> ControlTest::Take()
{
    std::vector<Event> taken;
    taken.swap(g_events);
    return taken;
}

std::vector<Event> ControlTest::Take(UINT message)
{
    std::vector<Event> kept;
    // Take() empties the whole list, so events of other messages are lost, not kept for a later
    // call.
    for (const Event& e : Take())
        if (e.message == message)
            kept.push_back(e);
    return kept;
}

}  // namespace controls_test
