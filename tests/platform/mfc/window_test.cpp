// Framework windows through their messages: message map handlers with cracked parameters, default
// processing, painting through the drawing classes, reflection of notifications back to the control
// that sent them, and wrappers of windows and GDI objects nobody attached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/afxwin.h"
#include "platform/present/present.h"

namespace {

// Exercises framework windows end to end: real messages, input and drawing go in, and the tests
// look at what the handlers recorded or at the pixels of a snapshot. A tracing window is the base
// for a parent and a menu owner, whose message maps chain to it, so they keep its painting and
// creation handling. Posted messages, input and painting only take effect when the queue is
// pumped, so tests pump before they check them; sent messages act at once. The clock is manual,
// and the screen layout is shared state that the centring tests set and then set again at their
// end.
constexpr UINT kUmPing = WM_USER + 101;
constexpr UINT kNotifyCode = 0x0F00;  // a notification of our own
constexpr COLORREF kFill = RGB(12, 34, 56);

// A top-level framework window whose handlers record what they were given.
class TraceWnd : public CWnd {
public:
    std::vector<std::string> trace;
    CPoint lastDown;
    UINT lastDownFlags = 0;
    UINT_PTR lastTimer = 0;
    int pings = 0;
    bool destroyed = false;

    // WS_VISIBLE makes the window due for painting from the start; the paint itself comes with the
    // first pump.
    BOOL Make(int x, int y, int width, int height)
    {
        return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "trace", WS_POPUP | WS_VISIBLE, x, y, width, height,
                        nullptr, nullptr);
    }

protected:
    // Runs inside CreateEx, before Make returns. The base class's answer is passed on because -1
    // would cancel the creation.
    int OnCreate(LPCREATESTRUCT create)
    {
        trace.push_back(std::string("create ") + create->lpszName);
        return CWnd::OnCreate(create);
    }
    void OnPaint()
    {
        // Constructing the paint DC also validates the update region. Without it WM_PAINT would
        // keep coming and a pump until idle would not settle.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, kFill);
        trace.push_back("paint");
    }
    // TRUE says the background is done, so the pixels in a snapshot come from OnPaint alone.
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point)
    {
        lastDown = point;
        lastDownFlags = flags;
        trace.push_back("down");
        CWnd::OnLButtonDown(flags, point);
    }
    void OnTimer(UINT_PTR id)
    {
        lastTimer = id;
        // Makes the timer fire once; otherwise it would come again with each further period of the
        // clock.
        KillTimer(id);
    }
    LRESULT OnPing(WPARAM wParam, LPARAM lParam)
    {
        ++pings;
        return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
    }
    void OnDestroy()
    {
        destroyed = true;
        CWnd::OnDestroy();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TraceWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(kUmPing, OnPing)
END_MESSAGE_MAP()

// A control that handles its own notifications (reflected by the parent).
class ReflectingChild : public CWnd {
public:
    int reflectedNotifies = 0;
    int reflectedClicks = 0;
    // Sends the notification to the parent as a real control does. The header can live on the
    // stack because SendMessage returns only after it has been handled.
    void Tell(UINT code)
    {
        NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), code};
        GetParent()->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }

protected:
    // The reflected handler takes the notification, so the parent's map entry for the same id and
    // code is not reached.
    void OnOwnNotify(NMHDR*, LRESULT* result)
    {
        ++reflectedNotifies;
        *result = 7;
    }
    void OnClicked() { ++reflectedClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
ON_NOTIFY_REFLECT(kNotifyCode, OnOwnNotify)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class ParentWnd : public TraceWnd {
public:
    int parentNotifies = 0;
    int parentClicks = 0;
    std::vector<UINT> rangeIds;

protected:
    // The 3 written to the result becomes the answer of the WM_NOTIFY call, which tells this
    // handler apart from the reflected one with its 7.
    void OnChildNotify2(NMHDR*, LRESULT* result)
    {
        ++parentNotifies;
        *result = 3;
    }
    void OnChildClicked() { ++parentClicks; }
    void OnRange(UINT id) { rangeIds.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

// Id 50 has entries here although the reflecting child handles its own notifications: they show
// who comes first. Naming TraceWnd as the base keeps its handlers working for this window.
BEGIN_MESSAGE_MAP(ParentWnd, TraceWnd)
ON_NOTIFY(kNotifyCode, 50, OnChildNotify2)
ON_NOTIFY(kNotifyCode, 51, OnChildNotify2)
ON_BN_CLICKED(50, OnChildClicked)
ON_COMMAND_RANGE(60, 69, OnRange)
END_MESSAGE_MAP()

class FrameworkWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
    }
    // Empties the queue so that messages left by one test do not reach the next.
    void TearDown() override { platform::test::PumpUntilIdle(); }
};

TEST_F(FrameworkWindow, HandlersGetTheirMessagesCrackedAndTheRestIsDefault)
{
    TraceWnd wnd;
    ASSERT_TRUE(wnd.Make(40, 30, 120, 80));
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    ASSERT_FALSE(wnd.trace.empty());
    EXPECT_EQ(wnd.trace.front(), "create trace");  // WM_CREATE reached the object: attached before it

    platform::test::PumpUntilIdle();
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(wnd.m_hWnd, shot));
    EXPECT_EQ(shot.At(5, 5), platform::gdi::ToPixel(kFill));
    // The last pixel of the 120x80 window, which shows that the fill reaches the far corner.
    EXPECT_EQ(shot.At(119, 79), platform::gdi::ToPixel(kFill));

    // The click is given in screen coordinates; with the window at (40, 30) the handler gets the
    // client point (17, 9).
    platform::present::headless::Click(POINT{40 + 17, 30 + 9});
    platform::test::PumpUntilIdle();
    EXPECT_EQ(wnd.lastDown, CPoint(17, 9));
    EXPECT_EQ(wnd.lastDownFlags, MK_LBUTTON);

    // A private message with its answer; an unmapped message answers what DefWindowProc answers.
    EXPECT_EQ(wnd.SendMessage(kUmPing, 40, 2), 42);
    EXPECT_EQ(wnd.pings, 1);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 7, 1, 1), 0);

    wnd.SetTimer(5, 100);
    // The clock stands still until it is moved, so advancing it by the full 100 ms period is what
    // makes the timer due.
    platform::test::AdvanceClock(100);
    EXPECT_EQ(wnd.lastTimer, 5u);

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.destroyed);
    EXPECT_EQ(wnd.m_hWnd, nullptr);  // detached after its last message
}

TEST_F(FrameworkWindow, NotificationsGoBackToTheControlFirstThenToTheParentsMap)
{
    ParentWnd parent;
    ASSERT_TRUE(parent.Make(0, 0, 200, 100));
    ReflectingChild reflecting;
    ASSERT_TRUE(reflecting.Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 50));
    CWnd plain;  // a framework control without reflected entries
    ASSERT_TRUE(plain.Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(30, 0, 50, 20), &parent, 51));

    reflecting.Tell(kNotifyCode);
    EXPECT_EQ(reflecting.reflectedNotifies, 1);
    EXPECT_EQ(parent.parentNotifies, 0);

    // The plain child has no reflected entry for this code, so the notification falls through to
    // the parent's entry for id 51 and its answer 3 comes back.
    NMHDR header{plain.m_hWnd, 51, kNotifyCode};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 51, reinterpret_cast<LPARAM>(&header)), 3);
    EXPECT_EQ(parent.parentNotifies, 1);

    // The control's handle in lParam is what allows the reflection: the child counts the click and
    // the parent's entry for 50 stays untouched.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), reinterpret_cast<LPARAM>(reflecting.m_hWnd));
    EXPECT_EQ(reflecting.reflectedClicks, 1);
    EXPECT_EQ(parent.parentClicks, 0);
    // Without a control the command reaches the parent's own entry; a range entry gets the id.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0);
    EXPECT_EQ(parent.parentClicks, 1);
    // Both ends of the range 60 to 69 belong to it; 59 and 70 lie just outside and leave no trace.
    for (WORD id : {59, 60, 64, 69, 70})
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(parent.rangeIds, (std::vector<UINT>{60, 64, 69}));
    // Destroying the parent destroys its children as well, and each child object must then have
    // dropped its handle.
    parent.DestroyWindow();
    EXPECT_EQ(reflecting.m_hWnd, nullptr);
    EXPECT_EQ(plain.m_hWnd, nullptr);
}

TEST_F(FrameworkWindow, OwnerDrawnBitmapButtonDrawsTheBitmapOfItsState)
{
    TraceWnd parent;
    ASSERT_TRUE(parent.Make(0, 0, 100, 60));
    CButton host;
    ASSERT_TRUE(host.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 30, 30), &parent, 77));
    // Lets go of the window but keeps it alive, so that the bitmap button can take over the same
    // control; a window can belong to only one framework object.
    host.UnsubclassWindow();
    CBitmapButton button;
    ASSERT_TRUE(button.SubclassDlgItem(77, &parent));
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    // Same order as the colours: red for the normal state, green for selected, blue for focused.
    CBitmap* bitmaps[] = {&button.m_bitmap, &button.m_bitmapSel, &button.m_bitmapFocus};
    CClientDC screen(&parent);
    for (int i = 0; i < 3; ++i) {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
        ASSERT_TRUE(bitmaps[i]->CreateCompatibleBitmap(&screen, 16, 12));
        // The bitmap that was selected before is kept and put back below, because a bitmap should
        // not stay selected in a memory DC that is about to go.
        CBitmap* old = memory.SelectObject(bitmaps[i]);
        ASSERT_NE(old, nullptr);
        EXPECT_TRUE(old->IsKindOf(RUNTIME_CLASS(CBitmap)));
        memory.FillSolidRect(0, 0, 16, 12, colours[i]);
        memory.SelectObject(old);
    }
    // Shrinks the 20x20 button to its 16x12 bitmap; its top left corner stays at (10, 10).
    button.SizeToContent();
    CRect r;
    button.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(16, 12));

    platform::gdi::Bitmap shot;
    // Pumps first so that the state change has been painted. The point is the button's centre
    // within the parent: 10 + 16/2 = 18 and 10 + 12/2 = 16.
    auto centre = [&] {
        platform::test::PumpUntilIdle();
        platform::present::Snapshot(parent.m_hWnd, shot);
        return platform::gdi::ToColor(shot.At(18, 16));
    };
    EXPECT_EQ(centre(), colours[0]);
    button.SetFocus();
    EXPECT_EQ(centre(), colours[2]);
    // The button still has the focus here, so green shows that the pressed state wins over the
    // focused one.
    button.SetState(TRUE);
    EXPECT_EQ(centre(), colours[1]);
    parent.DestroyWindow();
}

TEST_F(FrameworkWindow, IconsAndTheSystemMenuReachTheWindow)
{
    TraceWnd window;
    ASSERT_TRUE(window.Make(0, 0, 20, 20));
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    // SetIcon answers the icon that was there before, here none. The large and the small icon are
    // separate, so the small one stays empty below.
    EXPECT_EQ(window.SetIcon(icon, TRUE), nullptr);
    EXPECT_EQ(window.GetIcon(TRUE), icon);
    EXPECT_EQ(window.GetIcon(FALSE), nullptr);
    CMenu* menu = window.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_TRUE(::IsWindow(window.m_hWnd));  // a greyed Close keeps the window
    window.DestroyWindow();
}

TEST_F(FrameworkWindow, WrappersOfWindowsNobodyAttachedLastUntilTheWindowGoes)
{
    HWND raw = CreateWindowExA(0, AfxRegisterWndClass(0), "raw", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(raw, nullptr);
    CWnd* first = CWnd::FromHandle(raw);
    EXPECT_EQ(CWnd::FromHandle(raw), first);
    // Only objects that were attached count as permanent; the wrapper FromHandle made for this
    // window does not.
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    CString text;
    first->GetWindowText(text);
    EXPECT_EQ(text, "raw");
    DestroyWindow(raw);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

    // A subclassed window goes back to its own procedure when let go.
    HWND other = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Read before subclassing, so that the end of the test can tell whether the procedure was put
    // back.
    const LONG_PTR ownProc = GetWindowLongPtrA(other, GWLP_WNDPROC);
    {
        TraceWnd wrapper;
        ASSERT_TRUE(wrapper.SubclassWindow(other));
        EXPECT_FALSE(CWnd().SubclassWindow(other));  // one object per window
        // The answer 1 + 1 = 2 comes from the wrapper's OnPing, so its message map now serves a
        // window it did not create.
        EXPECT_EQ(wrapper.SendMessage(kUmPing, 1, 1), 2);
        // Has to come before the wrapper's scope ends, so that the window outlives the wrapper.
        EXPECT_EQ(wrapper.UnsubclassWindow(), other);
    }
    EXPECT_EQ(GetWindowLongPtrA(other, GWLP_WNDPROC), ownProc);
    EXPECT_TRUE(IsWindow(other));
    DestroyWindow(other);
}

// A window with a context menu from a menu template, as the tray window has.
class MenuOwnerWnd : public TraceWnd {
public:
    std::vector<UINT> commands;
    HMENU initialised = nullptr;
    bool swallowKeys = false;  // its pre-translation takes Esc, Enter and the arrows, as a dialog's may

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Releases are taken as well as presses. The range from VK_LEFT to VK_DOWN covers the four
        // arrow keys, whose codes follow one another.
        const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
        if (swallowKeys && key && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN ||
                                   (msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN)))
            return TRUE;
        return TraceWnd::PreTranslateMessage(msg);
    }

protected:
    void OnMinimise() { commands.push_back(32771); }
    void OnExit() { commands.push_back(32772); }
    // Keeps the handle of the popup about to open, so the test can compare it with the submenu it
    // asked for.
    void OnInitMenuPopup(CMenu* menu, UINT, BOOL) { initialised = menu->m_hMenu; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuOwnerWnd, TraceWnd)
ON_COMMAND(32771, OnMinimise)
ON_COMMAND(32772, OnExit)
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

TEST_F(FrameworkWindow, AContextMenuFromATemplateSendsItsCommandToTheOwnersMap)
{
    // Static because the template is registered by address. Its third entry, index 2, is the popup
    // under test.
    static const platform::menus::MenuTemplate menus = {{
        {"first", 0, 0, {{"a", 1, 0, {}}}},
        {"second", 0, 0, {{"b", 2, 0, {}}}},
        {"tray", 0, 0, {{"Minimise", 32771, 0, {}}, {"", 0, MF_SEPARATOR, {}}, {"Exit", 32772, 0, {}}}},
    }};
    platform::menus::RegisterMenuTemplate(9237, &menus);
    MenuOwnerWnd owner;
    ASSERT_TRUE(owner.Make(0, 0, 100, 100));
    owner.SetActiveWindow();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(9237));
    CMenu* tray = menu.GetSubMenu(2);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(menu.GetSubMenu(2), tray);  // one wrapper per menu
    CString text;
    tray->GetMenuString(32772, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Exit");

    // Presses one key at each idle turn of the menu's loop and ends the menu when the keys run
    // out, so a pick that chooses nothing cannot hang the test. The pump after it delivers the
    // chosen command to the owner's map before the caller looks at it.
    auto pick = [&](std::vector<UINT> keys) {
        size_t next = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND) {
            if (next < keys.size())
                platform::present::headless::Press(keys[next++]);
            else
                EndMenu();
        });
        const BOOL chosen = tray->TrackPopupMenu(TPM_CENTERALIGN | TPM_RIGHTBUTTON, 50, 50, &owner);
        platform::dialogs::SetModalIdleHandler(nullptr);
        platform::test::PumpUntilIdle();
        return chosen;
    };
    // With nothing selected yet, Up wraps to the last item, Exit (32772), while Down selects the
    // first, Minimise (32771).
    EXPECT_TRUE(pick({VK_UP, VK_RETURN}));
    EXPECT_EQ(owner.initialised, tray->m_hMenu);
    tray->EnableMenuItem(32772, MF_GRAYED);
    EXPECT_FALSE(pick({VK_UP, VK_RETURN}));  // greyed: nothing chosen
    EXPECT_TRUE(pick({VK_DOWN, VK_RETURN}));
    EXPECT_EQ(owner.commands, (std::vector<UINT>{32772, 32771}));
    // The menu's keys are its own, whatever its owner's pre-translation takes.
    owner.swallowKeys = true;
    EXPECT_FALSE(pick({VK_ESCAPE, VK_DOWN, VK_RETURN}));  // Esc ends the menu: the rest reach the owner
    EXPECT_TRUE(pick({VK_DOWN, VK_RETURN}));
    // Only the pick without Esc added a command: one more 32771.
    EXPECT_EQ(owner.commands, (std::vector<UINT>{32772, 32771, 32771}));
    owner.DestroyWindow();
}

TEST_F(FrameworkWindow, ProgressAndSpinWrappersKeepTheirBoundsInOrder)
{
    CWnd* parent = CWnd::FromHandle(CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr));
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD, CRect(0, 0, 100, 10), parent, 1));
    bar.SetRange(0, 60);
    int lower = -1, upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 60);
    EXPECT_EQ(bar.SetPos(25), 0) << "answers the position before";
    // Also answers the position before the move: 25, after which the bar stands at 35.
    EXPECT_EQ(bar.OffsetPos(10), 25);
    EXPECT_EQ(bar.GetPos(), 35);

    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD, CRect(0, 20, 16, 40), parent, 2));
    spin.SetRange(10, 360);  // lower, then upper
    spin.GetRange(lower, upper);
    EXPECT_EQ(lower, 10);
    EXPECT_EQ(upper, 360);
    spin.SetPos(400);
    EXPECT_EQ(spin.GetPos(), 360) << "kept within the range";
    UDACCEL steps[] = {{0, 10}};
    EXPECT_TRUE(spin.SetAccel(1, steps));
    // Has room for two entries although one was set, so the answer 1 is the number that exists,
    // not the number asked for.
    UDACCEL back[2] = {};
    EXPECT_EQ(spin.GetAccel(2, back), 1u);
    EXPECT_EQ(back[0].nInc, 10u);
    parent->DestroyWindow();
}

enum class CentringOwner { none, shown, hidden };
struct CentringCase {
    const char* what;
    CentringOwner owner;
    RECT over;  // the owner's rectangle
    CRect expected;
};

// A 200x150 box owned as the case says, centred by CenterWindow, lands where the case expects.
void ExpectCentred(const CentringCase& c)
{
    // Without an owner in the case this object never gets a window, its safe handle is null and
    // the box is created unowned.
    TraceWnd owner;
    if (c.owner != CentringOwner::none) {
        ASSERT_TRUE(owner.Make(c.over.left, c.over.top, c.over.right - c.over.left, c.over.bottom - c.over.top));
        // Make creates a visible window, so the hidden case has to hide it afterwards; it keeps
        // its rectangle and with it its monitor.
        if (c.owner == CentringOwner::hidden)
            owner.ShowWindow(SW_HIDE);
    }
    TraceWnd box;
    ASSERT_TRUE(
        box.CreateEx(0, AfxRegisterWndClass(0), "box", WS_POPUP, 0, 0, 200, 150, owner.GetSafeHwnd(), nullptr));
    box.CenterWindow();
    CRect placed;
    box.GetWindowRect(&placed);
    EXPECT_EQ(placed, c.expected) << c.what;
    // The box goes first, because destroying the owner would take its owned window along.
    box.DestroyWindow();
    if (owner.GetSafeHwnd())
        owner.DestroyWindow();
}

// CenterWindow: on the window it is given, else its owner, while that one shows; else on the work area;
// and within the work area wherever that puts it (a 1280x1024 screen under a 30-pixel panel here).
TEST_F(FrameworkWindow, CenterWindowCentresOnAShownWindowElseTheScreenAndKeepsWithinIt)
{
    const RECT work{0, 30, 1280, 1024};
    platform::present::headless::SetScreen(1280, 1024, work);
    // On the work area the box lands at x = (1280 - 200) / 2 = 540 and y = 30 + (994 - 150) / 2 =
    // 452. The owner half off the top left has its centre at (0, 0), which would put the box at
    // (-100, -75); it is moved to the work area's corner (0, 30).
    const CentringCase cases[] = {
        {"no owner: the work area's centre", CentringOwner::none, {}, CRect(540, 452, 740, 602)},
        {"a shown owner: its centre", CentringOwner::shown, {100, 100, 500, 400}, CRect(200, 175, 400, 325)},
        {"an owner not shown yet: the work area's centre", CentringOwner::hidden, {0, 0, 0, 0},
         CRect(540, 452, 740, 602)},
        {"an owner half off the top-left: kept within", CentringOwner::shown, {-200, -100, 200, 100},
         CRect(0, 30, 200, 180)},
        {"an owner half off the bottom-right: kept within", CentringOwner::shown, {1200, 950, 1400, 1100},
         CRect(1080, 874, 1280, 1024)},
    };
    for (const CentringCase& c : cases)
        ExpectCentred(c);
    // The screen is shared by the whole test program, so later tests must not inherit this layout.
    platform::present::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 768});
}

// On two monitors side by side (the left one primary, the right one under a 30-pixel panel at its foot)
// a window centred on its owner stays on the owner's monitor: the one the owner mostly lies on, the work
// area of the monitor of an owner not shown, the primary's without an owner.
TEST_F(FrameworkWindow, CenterWindowKeepsToTheOwnersMonitor)
{
    platform::present::headless::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
                                              {{1280, 0, 2560, 1024}, {1280, 0, 2560, 994}}});
    // The owner from 1180 to 1580 has 300 of its 400 pixels right of the seam at 1280, and its box
    // fits there exactly. The one from 1000 to 1400 has 280 on the left; its box would span 1100
    // to 1300 and is moved back to end at 1280. The hidden owner's box uses the right work area:
    // 1280 + 540 = 1820 and (994 - 150) / 2 = 422.
    const CentringCase cases[] = {
        {"no owner: the primary's work area", CentringOwner::none, {}, CRect(540, 437, 740, 587)},
        {"a shown owner on the right", CentringOwner::shown, {1500, 100, 1900, 400}, CRect(1600, 175, 1800, 325)},
        {"an owner not shown, on the right: that monitor's work area", CentringOwner::hidden, {1500, 100, 1900, 400},
         CRect(1820, 422, 2020, 572)},
        {"an owner mostly right of the seam", CentringOwner::shown, {1180, 300, 1580, 600},
         CRect(1280, 375, 1480, 525)},
        {"an owner mostly left of the seam", CentringOwner::shown, {1000, 300, 1400, 600}, CRect(1080, 375, 1280, 525)},
    };
    for (const CentringCase& c : cases)
        ExpectCentred(c);
    platform::present::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 768});
}

TEST(FrameworkGeometry, RectanglesPointsAndSizes)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right and bottom edges are outside
    // Adding a point shifts the rectangle and keeps its size.
    CRect moved = r + CPoint(5, -5);
    EXPECT_EQ(moved, CRect(15, 15, 115, 65));
    EXPECT_EQ(r & CRect(100, 60, 200, 200), CRect(100, 60, 110, 70));
    // Rectangles that do not meet give an empty intersection.
    EXPECT_TRUE((r & CRect(200, 200, 300, 300)).IsRectEmpty());
    EXPECT_EQ(r | CRect(0, 0, 5, 5), CRect(0, 0, 110, 70));
    EXPECT_EQ(CRect(0, 0, 0, 0) | r, r);  // an empty rectangle adds nothing
    CRect d = r;
    // Takes the amounts off both sides, so the width shrinks by 2 and the height by 4.
    d.DeflateRect(1, 2);
    EXPECT_EQ(d, CRect(11, 22, 109, 68));
    // Left and right, and top and bottom, are the wrong way round; normalizing swaps each pair.
    CRect n(5, 5, 1, 1);
    n.NormalizeRect();
    EXPECT_EQ(n, CRect(1, 1, 5, 5));
    // Points packed in an lParam are signed.
    EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(-3), 7))), CPoint(-3, 7));
    EXPECT_EQ(CSize(3, 4) + CSize(1, 1), CSize(4, 5));
}

}  // namespace
