/*
 * Checks windows as the user API shows them: class registration, creation and destruction order,
 * indexed fields, capture, activation, lookup, properties and paint. Many tests make windows of
 * the recording class, whose procedure logs what it receives in one process-wide recorder. Where
 * messages matter, the test empties the recorder just before the call it checks and compares what
 * arrives after it. The built-in class test depends on a class table that nothing has used yet, so
 * FirstClassCall runs in a child process for each kind of first call and reports its result as the
 * exit code.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/input/input.h"
#include "tests/platform/user/user_fixture.h"
#include "tests/support/child_process.h"

namespace {

class Windows : public ::testing::Test {
protected:
    // The recorder is a process-wide static and the queue belongs to the thread, so both outlive a
    // test. Without this, the destruction messages of the previous test's windows would count in
    // the next one.
    void SetUp() override { StartClean(); }
};

TEST_F(Windows, ASecondRegistrationOfAClassFailsWithClassAlreadyExists)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = "TwiceRegistered";
    ATOM atom = RegisterClass(&windowClass);
    ASSERT_NE(atom, 0);
    windowClass.lpszClassName = "twiceREGISTERED";  // class names ignore case
    EXPECT_EQ(RegisterClass(&windowClass), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    // The atom names the class as well as its name does.
    HWND hwnd = CreateWindowEx(0, MAKEINTATOM(atom), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // A live window pins its class, so unregistering is refused here and succeeds below once
    // DestroyWindow has run.
    EXPECT_FALSE(UnregisterClass("TwiceRegistered", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    char name[8];
    // The returned length leaves out the terminator: 8 bytes hold 7 of the 15 characters of
    // TwiceRegistered plus the closing zero.
    EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 7);  // cut to the buffer, terminated
    EXPECT_STREQ(name, "TwiceRe");
    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(nullptr, "TWICEREGISTERED", &info));
    EXPECT_EQ(info.lpfnWndProc, windowClass.lpfnWndProc);
    DestroyWindow(hwnd);
    // With its last window gone the class can go too. After that neither the lookup nor a creation
    // by name finds it, and the creation says so in the last error.
    EXPECT_TRUE(UnregisterClass("TwiceRegistered", nullptr));
    EXPECT_FALSE(GetClassInfo(nullptr, "TwiceRegistered", &info));
    EXPECT_EQ(CreateWindowEx(0, "TwiceRegistered", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, CreationRunsNcCreateThenTheClientAreaThenCreateWithTheCreationRecord)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "Title", 0, 1, 2, 3, 4, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Taken before the title and the rectangle are read, so that no message those calls may send
    // gets into the exact count of three.
    auto seen = Recorder::Get().Take();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_NCCREATE);
    EXPECT_EQ(seen[1].message, WM_NCCALCSIZE);  // with the window's rectangle
    // A wParam of 0 means that lParam points to a plain RECT and not to an NCCALCSIZE_PARAMS.
    EXPECT_EQ(seen[1].wParam, 0u);
    EXPECT_EQ(seen[2].message, WM_CREATE);
    char title[16];
    EXPECT_EQ(GetWindowText(hwnd, title, sizeof title), 5);
    EXPECT_STREQ(title, "Title");
    RECT rect;
    ASSERT_TRUE(GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 1);
    // The rectangle is in edges, not sizes: y 2 plus height 4 gives bottom 6, while left is the x
    // of 1 unchanged.
    EXPECT_EQ(rect.bottom, 6);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

// Lets WM_NCCREATE through to DefWindowProc and fails the later WM_CREATE with -1, so the window
// already exists in part when creation is refused and has to be taken back.
LRESULT RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return -1;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Windows, AWindowThatRefusesCreationIsNotLeftBehind)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = RefusingProc;
    windowClass.lpszClassName = "Refusing";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    EXPECT_EQ(CreateWindowEx(0, "Refusing", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A null title matches any title, so a half-made window of this class would be found here.
    EXPECT_EQ(FindWindow("Refusing", nullptr), nullptr);
    EXPECT_TRUE(UnregisterClass("Refusing", nullptr));  // no window of the class lives on
}

TEST_F(Windows, ExtraBytesHoldAPointerEvenWhenTheClassAsksForFour)
{
    // The recording class asks for 4 extra bytes, fewer than a 64-bit pointer needs. The test
    // stores a whole pointer at offset 0 and reads it back uncut, while offset 4 is still refused
    // as an index.
    HiddenWindow window;
    ASSERT_NE(window.get(), nullptr);
    int object = 0;
    const auto pointer = reinterpret_cast<LONG_PTR>(&object);
    // SetWindowLongPtr returns the previous value, and a previous value of 0 looks just like a
    // failure. The last error tells them apart, so it starts at a number that would show if the
    // call left it untouched.
    SetLastError(12345);
    EXPECT_EQ(SetWindowLongPtr(window.get(), 0, pointer), 0);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // a previous value of 0 is no failure
    EXPECT_EQ(GetWindowLongPtr(window.get(), 0), pointer);
    EXPECT_EQ(GetWindowLongPtr(window.get(), 4), 0);
    EXPECT_EQ(GetLastError(), 1413u);  // past the extra bytes
}

TEST_F(Windows, TheIndexedFieldsReadAndReplace)
{
    HiddenWindow parent;
    HiddenWindow child(nullptr, parent.get(), WS_CHILD);
    ASSERT_NE(child.get(), nullptr);
    struct Case {
        int index;
        LONG_PTR initial;
        LONG_PTR replacement;
    };
    // Each row is read, replaced and read again, and the replacing call must hand back the initial
    // value. The id starts at 0 because HiddenWindow passes a null menu. The new style keeps
    // WS_CHILD, so the window is still a child for the parent checks after the loop. The procedure
    // is replaced by itself, which keeps messages going to the recorder.
    const Case cases[] = {
        {GWLP_USERDATA, 0, 77},
        {GWLP_ID, 0, 1012},
        {GWL_STYLE, static_cast<LONG_PTR>(WS_CHILD), static_cast<LONG_PTR>(WS_CHILD | 1)},
        {GWL_EXSTYLE, 0, 8},
        {GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc), reinterpret_cast<LONG_PTR>(&RecordingProc)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetWindowLongPtr(child.get(), c.index), c.initial) << c.index;
        EXPECT_EQ(SetWindowLongPtr(child.get(), c.index, c.replacement), c.initial) << c.index;
        EXPECT_EQ(GetWindowLongPtr(child.get(), c.index), c.replacement) << c.index;
    }
    EXPECT_EQ(GetParent(child.get()), parent.get());
    EXPECT_TRUE(IsChild(parent.get(), child.get()));
    EXPECT_EQ(GetWindow(parent.get(), GW_CHILD), child.get());
}

TEST_F(Windows, DestroyingAParentDestroysItsChildrenAndForgetsTheHandles)
{
    // Plain handles instead of HiddenWindow, because the test destroys the parent itself and goes
    // on to use both handles when they are dead.
    HWND parent = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, RecordingClass(), nullptr, WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Drops the creation messages, since the comparison below takes the whole recorded list.
    Recorder::Get().Take();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& seen : Recorder::Get().Take())
        order.emplace_back(seen.hwnd, seen.message);
    // WM_DESTROY goes from the parent down and WM_NCDESTROY from the child up. A parent handling
    // WM_DESTROY therefore still has its children, and they are gone by its own WM_NCDESTROY. Any
    // further message to either window would also break the equality.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetWindowLongPtr(parent, 0), 0);
}

TEST_F(Windows, DisablingAWindowCancelsItsModeAndTakesTheCaptureOfItOrItsChildren)
{
    HiddenWindow owner;
    HiddenWindow child(nullptr, owner.get(), WS_CHILD);
    HiddenWindow other;
    // The capture is lost when it belongs to the disabled window or to a window below it. It stays
    // when it belongs to an unrelated window or to the parent of the disabled one.
    struct Case {
        const char* what;
        HWND capture;
        HWND disabled;
        HWND captureAfter;
    } cases[] = {
        {"the window's own", owner.get(), owner.get(), nullptr},
        {"a child's", child.get(), owner.get(), nullptr},
        {"another window's", other.get(), owner.get(), other.get()},
        {"the parent's, when a child is disabled", owner.get(), child.get(), owner.get()},
    };
    for (const Case& c : cases) {
        SetCapture(c.capture);
        // Drops whatever SetCapture caused, so that what is heard comes from EnableWindow.
        Recorder::Get().Take();
        EnableWindow(c.disabled, FALSE);
        EXPECT_EQ(GetCapture(), c.captureAfter) << c.what;
        std::vector<UINT> heard;
        // Only the two messages in question are kept, and only for the disabled window, as losing
        // the capture can bring others. WM_CANCELMODE must come before WM_ENABLE in all four rows,
        // even where the capture is elsewhere.
        for (const Seen& seen : Recorder::Get().Take())
            if (seen.hwnd == c.disabled && (seen.message == WM_CANCELMODE || seen.message == WM_ENABLE))
                heard.push_back(seen.message);
        EXPECT_EQ(heard, (std::vector<UINT>{WM_CANCELMODE, WM_ENABLE})) << c.what;
        // Puts the state back for the next row: a window still disabled would hear nothing, and in
        // the last two rows the capture is still held.
        EnableWindow(c.disabled, TRUE);
        ReleaseCapture();
    }
    // A window already disabled hears nothing more.
    EnableWindow(owner.get(), FALSE);
    // Drops the messages of the first, real change. The second call changes nothing, so the
    // recorder must stay empty.
    Recorder::Get().Take();
    EnableWindow(owner.get(), FALSE);
    EXPECT_TRUE(Recorder::Get().Take().empty());
    EnableWindow(owner.get(), TRUE);
}

// A program's main window may be hidden (a tray window) with the windows in use owned by it: a box
// without a parent goes to the one of them active last, which a notice over it leaves active again when
// the notice hides or goes, and which stays the one when it disables itself for a run.
TEST_F(Windows, TheLastActivePopupOutlivesANoticeOverItAndItsOwnDisabling)
{
    struct Case {
        const char* what;
        void (*end)(HWND);
    } cases[] = {
        {"a hidden notice", [](HWND notice) { ShowWindow(notice, SW_HIDE); }},
        {"a destroyed notice", [](HWND notice) { DestroyWindow(notice); }},
    };
    for (const Case& c : cases) {
        // With WS_POPUP the parent argument becomes the owner, so the chain runs tray, player,
        // dialog, notice, and just the tray is hidden. Some of these are destroyed by hand below;
        // the destructor of HiddenWindow checks IsWindow first, so that does no harm.
        HiddenWindow tray;
        HiddenWindow player(nullptr, tray.get(), WS_POPUP | WS_VISIBLE);
        HiddenWindow dialog(nullptr, player.get(), WS_POPUP | WS_VISIBLE);
        HiddenWindow notice(nullptr, dialog.get(), WS_POPUP | WS_VISIBLE);
        ASSERT_EQ(GetWindow(notice.get(), GW_OWNER), dialog.get());
        // The dialog is activated before the notice so that there is an earlier active window to
        // fall back to when the notice ends.
        SetActiveWindow(dialog.get());
        SetActiveWindow(notice.get());
        EXPECT_EQ(GetLastActivePopup(tray.get()), notice.get()) << c.what;
        c.end(notice.get());
        EXPECT_EQ(GetActiveWindow(), dialog.get()) << c.what;
        EXPECT_EQ(GetLastActivePopup(tray.get()), dialog.get()) << c.what;
        EnableWindow(dialog.get(), FALSE);
        EXPECT_EQ(GetLastActivePopup(tray.get()), dialog.get()) << c.what << ", then the dialog disabled";
        EXPECT_EQ(GetLastActivePopup(player.get()), player.get()) << "an owned window keeps no track";
        EnableWindow(dialog.get(), TRUE);
        DestroyWindow(dialog.get());
        EXPECT_EQ(GetActiveWindow(), player.get()) << c.what << ", then the dialog destroyed";
        EXPECT_EQ(GetLastActivePopup(tray.get()), player.get()) << c.what << ", then the dialog destroyed";
        DestroyWindow(player.get());
        EXPECT_EQ(GetActiveWindow(), nullptr) << "the hidden tray window cannot take the activation";
        EXPECT_EQ(GetLastActivePopup(tray.get()), tray.get()) << c.what;
    }
}

TEST_F(Windows, FindWindowMatchesClassAndTitleOfTopLevelWindowsOnly)
{
    HiddenWindow tray("Tray");
    HiddenWindow messageOnly("Hidden", HWND_MESSAGE);
    HiddenWindow child("Child", tray.get(), WS_CHILD);
    struct Case {
        const char* className;
        const char* title;
        HWND expected;
    };
    // Class and title both compare without regard to case, and a null class matches any: "tray"
    // alone finds the window titled "Tray". The child is passed over because it is not top-level,
    // although its class and title fit.
    const Case cases[] = {
        {"recordingwindow", "Tray", tray.get()},
        {nullptr, "tray", tray.get()},
        {"RecordingWindow", "Hidden", nullptr},  // message-only windows are not found
        {"RecordingWindow", "Child", nullptr},
        {"NoSuchClass", nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindWindow(c.className, c.title), c.expected) << (c.title ? c.title : "(any)");
}

TEST_F(Windows, TopLevelWindowsAreWalkedFromTheDesktopAndCarryProperties)
{
    HiddenWindow first("first");
    HiddenWindow second("second");
    // The name is set in lower case and looked up in capitals below, so property names must ignore
    // case. The value 1 merely has to differ from null, which is what GetProp gives for a window
    // without the property.
    ASSERT_TRUE(SetProp(second.get(), "orvella", reinterpret_cast<HANDLE>(1)));
    HWND found = nullptr;
    // GW_CHILD of the desktop gives the topmost window, and GW_HWNDNEXT steps down from there
    // until it returns null.
    for (HWND hwnd = GetWindow(GetDesktopWindow(), GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        if (GetProp(hwnd, "ORVELLA"))
            found = hwnd;
    }
    EXPECT_EQ(found, second.get());
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), second.get());  // the newest is on top
    EXPECT_EQ(RemoveProp(second.get(), "orvella"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(GetProp(second.get(), "orvella"), nullptr);
}

TEST_F(Windows, ShownWindowsGetOnePaintUntilValidated)
{
    HiddenWindow window;
    // HiddenWindow creates its window 0 by 0, which leaves nothing to paint, so it gets a size
    // before it is shown.
    MoveWindow(window.get(), 0, 0, 20, 10, FALSE);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));  // hidden: no paint
    ShowWindow(window.get(), SW_SHOW);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window.get());
    RECT update;
    // Taking the WM_PAINT message off does not validate the window: the update rectangle is still
    // there, as wide as the 20 pixels set above. FALSE asks for it without erasing the background.
    ASSERT_TRUE(GetUpdateRect(window.get(), &update, FALSE));
    EXPECT_EQ(update.right, 20);
    DispatchMessage(&msg);  // DefWindowProc validates
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

// Child: the layer's own classes are there whatever the process's first call to the class table is, and
// they hold the first atoms. args[0] names that first call.
int FirstClassCall(const std::vector<std::string>& args)
{
    // Exit codes: 10 to 14 tell which first call failed, 2 is an unknown name, 20 means that a
    // class was missing afterwards, and 21 that the atoms are in the wrong order.
    const std::string first = args.at(0);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    if (first == "register") {
        // Must clash with the built-in Button class, names being compared without case. If the
        // built-in classes were added only later, this registration would succeed.
        windowClass.lpszClassName = "button";
        if (RegisterClass(&windowClass) != 0 || GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return 10;
    } else if (first == "create") {
        HWND button = CreateWindowEx(0, "Button", nullptr, 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (button == nullptr || !DestroyWindow(button))
            return 11;
    } else if (first == "information") {
        if (!GetClassInfo(nullptr, WC_LISTVIEWA, &windowClass) || windowClass.lpfnWndProc == nullptr)
            return 12;
    } else if (first == "unregister") {
        // A built-in class can be unregistered and stays away: the lookup right after must not
        // bring it back. The checks at the end use other classes.
        if (!UnregisterClass("Static", nullptr) || GetClassInfo(nullptr, "Static", &windowClass))
            return 13;
    } else if (first == "threads") {
        // Both threads find the class, whichever comes first and however long the other's first call takes.
        bool made[2] = {false, false};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes its own element, and both are joined before the elements are read. The window
            // is destroyed on the thread that made it, as DestroyWindow requires.
            threads[i] = std::thread([&made, i] {
                HWND edit =
                    CreateWindowEx(0, "Edit", nullptr, 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
                made[i] = edit != nullptr && DestroyWindow(edit);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        if (!made[0] || !made[1])
            return 14;
    } else {
        return 2;
    }
    // After the "information" branch the record still holds what GetClassInfo filled in for the
    // list view. That does not matter here, since no window of the new class is made.
    windowClass.lpszClassName = "RegisteredAfterTheLayersOwn";
    const ATOM atom = RegisterClass(&windowClass);
    if (atom == 0 || !GetClassInfo(nullptr, "Button", &windowClass) ||
        !GetClassInfo(nullptr, "#32770", &windowClass))
        return 20;
    HWND button = CreateWindowEx(0, "Button", nullptr, 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Atoms are given out in rising order, so a Button atom below the new one shows that the
    // built-in classes were registered before the program's own.
    const bool before = button != nullptr && GetClassLongPtr(button, GCW_ATOM) < atom;
    DestroyWindow(button);
    return before ? 0 : 21;
}
test_support::ChildRoleRegistrar firstClassCall("first-class-call", FirstClassCall);

TEST(BuiltInClasses, AreThereWhateverTheFirstCallToTheClassTable)
{
    // A process has just one first call to its class table, hence one child for each name.
    for (const char* first : {"register", "create", "information", "unregister", "threads"})
        EXPECT_EQ(test_support::RunChild("first-class-call", {first}), 0) << "first call: " << first;
}

}  // namespace
