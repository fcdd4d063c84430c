/*
 * Gives the transfer tests an owner dialog that records what it is told, and the tools to drive
 * and look at windows. SetUp puts the clock, input, user state and resources in a known condition
 * and registers the owner's template, which MakeOwner needs. Commands sent to the owner then
 * collect in its lists, where a test reads them back. Mouse calls and pixel reads share one
 * coordinate system, measured from the window's outer top left corner, and each mouse call pumps
 * messages before it returns.
 */
#include "tests/app_transfer/transfer_fixture.h"

#include "app/kit/kit_classes.h"
#include "app/resources/program_resources.h"
#include "app/shell/app_strings.h"
#include "app/shell/name_code.h"
#include "core_factories.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/bitmap.h"
#include "platform/kernel/clock.h"
#include "platform/present/present.h"
#include "platform/timers/timers.h"
#include "tests/support/app_user_state.h"

namespace transfer_test {

namespace {

// The template is static because its address is registered and used by every later test. Its
// control ids must match those bound in DoDataExchange.
const platform::dialogs::DialogTemplate& OwnerTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 452;
        d.cy = 465;
        d.pixels = true;
        d.title = "owner";
        d.items.push_back({WC_LISTVIEWA, "", 1018, LVS_REPORT | WS_TABSTOP, 0, 26, 93, 392, 100});
        d.items.push_back({WC_LISTVIEWA, "", 1019, LVS_REPORT | WS_TABSTOP, 0, 26, 200, 274, 100});
        d.items.push_back({"ComboBox", "", 1021, CBS_DROPDOWN | WS_TABSTOP, 0, 26, 310, 142, 120});
        d.items.push_back({"Edit", "", 1022, WS_TABSTOP, 0, 200, 310, 142, 22});
        return d;
    }();
    return dialog;
}

}  // namespace

OwnerDlg::OwnerDlg(int mode) : CTransferDlg(kTemplate, nullptr, frames::kCheckIn)
{
    mode_ = mode;
}

void OwnerDlg::DoDataExchange(CDataExchange* dx)
{
    CTransferDlg::DoDataExchange(dx);
    DDX_Control(dx, 1018, media);
    DDX_Control(dx, 1019, card);
    DDX_Control(dx, 1021, combo);
    DDX_Control(dx, 1022, reading);
}

// A command with a zero lParam does not come from a control. It is recorded and stops here, so the
// base dialog's own handling never runs; onCommand is called after the recording and can supply a
// reaction. Control notifications go on to the base.
BOOL OwnerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0) {
        commands.push_back(LOWORD(wParam));
        if (onCommand)
            onCommand(LOWORD(wParam));
        return TRUE;
    }
    return CTransferDlg::OnCommand(wParam, lParam);
}

// Unlike commands, the status message is recorded and still passed on.
LRESULT OwnerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == 0x47C)
        statuses.push_back(static_cast<int>(wParam));
    return CTransferDlg::WindowProc(message, wParam, lParam);
}

// The work is done once per process and its result kept, so a failure is not tried again. The
// program's resources are registered before the libraries are loaded.
bool LoadTransferResources()
{
    static const bool ready = [] {
        app::resources::RegisterProgramResources();
        return LoadLibraryA("kestrelStrJp.dll") && LoadLibraryA("kestrelBmpJp.dll") &&
               LoadLibraryA("kestrelExtendBmpJp.dll") && RegisterFocusRadioButtonClass() &&
               RegisterScrollTextClass() && RegisterStaticBitmapClass() && RegisterOwnerDrawScrollBarClass();
    }();
    return ready;
}

void TransferTest::SetUp()
{
    platform::clock::UseManualClock();
    platform::input::ResetInputState();
    test_support::UseTestUserState(temp_);
    ASSERT_TRUE(LoadTransferResources());
    // The registration outlasts a test, so only the first one makes it.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(OwnerDlg::kTemplate)))
        platform::dialogs::RegisterDialogTemplate(OwnerDlg::kTemplate, &OwnerTemplate());
    // Drops boxes left by an earlier test, so that a test counts only its own.
    platform::shell::test::TakeAskedBoxes();
}

void TransferTest::TearDown()
{
    // The window is destroyed while its object still exists, so the closing messages reach a live
    // WindowProc.
    if (owner_ && owner_->m_hWnd)
        owner_->DestroyWindow();
    owner_.reset();
    for (ITrack* track : tracks_)
        track->Release();
    tracks_.clear();
    Pump();
}

void TransferTest::Pump()
{
    platform::test::PumpUntilIdle();
}

// Any earlier owner is deleted. The new one is made active because the skins differ between active
// and inactive windows.
OwnerDlg& TransferTest::MakeOwner(int mode)
{
    owner_ = std::make_unique<OwnerDlg>(mode);
    EXPECT_TRUE(owner_->Create(OwnerDlg::kTemplate, nullptr));
    owner_->MoveWindow(100, 100, 452, 465);
    owner_->ShowWindow(SW_SHOW);
    owner_->SetActiveWindow();
    Pump();
    return *owner_;
}

// Title and artist are stored coded, the readings as given. The fixture keeps the reference and
// releases it in TearDown, so a test must not release the track itself; null comes back if
// creation fails.
ITrack* TransferTest::MakeTrack(const std::string& title, const std::string& reading, const std::string& artist,
                                const std::string& artistReading, int lengthMs)
{
    ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
    EXPECT_NE(track, nullptr);
    if (track == nullptr)
        return nullptr;
    std::string coded;
    EncodeWideName(coded, title);
    track->SetName(coded.c_str());
    track->SetRomanizedName(reading.c_str());
    std::string codedArtist;
    EncodeWideName(codedArtist, artist);
    track->SetArtist(codedArtist.c_str());
    track->SetRomanizedArtist(artistReading.c_str());
    track->SetDuration(lengthMs);
    tracks_.push_back(track);
    return track;
}

namespace {
POINT WindowToScreen(HWND window, int x, int y)
{
    RECT r;
    GetWindowRect(window, &r);
    return POINT{r.left + x, r.top + y};
}
}  // namespace

void TransferTest::MoveTo(HWND window, int x, int y)
{
    platform::input::MouseMove(WindowToScreen(window, x, y));
    Pump();
}

// The pointer is moved first so that the button goes down where the mouse already is.
void TransferTest::Press(HWND window, int x, int y)
{
    platform::input::MouseMove(WindowToScreen(window, x, y));
    platform::input::MouseButton(WindowToScreen(window, x, y), platform::input::Button::left, true);
    Pump();
}

void TransferTest::Release(HWND window, int x, int y)
{
    platform::input::MouseMove(WindowToScreen(window, x, y));
    platform::input::MouseButton(WindowToScreen(window, x, y), platform::input::Button::left, false);
    Pump();
}

std::string TransferTest::Text(UINT id)
{
    return LoadAppString(id);
}

// Returns 0xRRGGBB. COLORREF keeps red in the low byte, so pure red, 0x0000FF there, becomes
// 0xFF0000. A bitmap that does not load gives 0xFFFFFFFF, which no 24-bit colour can equal.
uint32_t SkinPixel(const char* name, int x, int y)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(name))
        return 0xFFFFFFFF;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap.GetSafeHandle());
    const COLORREF c = GetPixel(dc, x, y);
    // The bitmap has to be out of the device context before CBitmap deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

uint32_t WindowPixel(HWND window, int x, int y)
{
    platform::gdi::Bitmap shot;
    if (!platform::present::Snapshot(window, shot))
        return 0xFFFFFFFF;
    // The top byte is masked off so that the value compares with SkinPixel's.
    return shot.At(x, y) & 0xFFFFFF;
}

}  // namespace transfer_test
