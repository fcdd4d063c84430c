// Card device events and card services of the event manager.
#include "core/events/card_events.h"

#include <vector>

#include "core/events/card_services.h"
#include "core/events/zov_event_manager.h"
#include "platform/debug/debug.h"
#include "platform/kernel/errors.h"
#include "platform/loader/loader.h"
#include "platform/user/user.h"
#include "zov_result.h"

namespace zov {
namespace {

// Byte offset into the window's extra memory, where the manager's pointer is kept.
constexpr int kEventManagerSlot = 0;

// Null until RegisterDeviceCallbacks stores the pointer, since extra window bytes start as 0, and
// null again once DestroyWindowAndClass clears it.
CZovEventManager* EventManagerOf(HWND window)
{
    return reinterpret_cast<CZovEventManager*>(GetWindowLongPtrA(window, kEventManagerSlot));
}

const DeviceControlInterface* DeviceControlOf(int device)
{
    const CardServices& cards = CurrentCardServices();
    void* table = nullptr;
    // This call reports success as 1, unlike the other card services used here, which report it as
    // 0.
    if (cards.GetDeviceControlInterface == nullptr || cards.GetDeviceControlInterface(device, &table) != 1)
        return nullptr;
    return static_cast<const DeviceControlInterface*>(table);
}

// The device numbers of the card devices; false when the plug-in cannot list them.
bool ListDevices(std::vector<int>& devices)
{
    const CardServices& cards = CurrentCardServices();
    int count = 0;
    if (cards.GetDeviceCount == nullptr || cards.GetDeviceCount(&count) != 0 || count < 0)
        return false;
    devices.assign(static_cast<size_t>(count), 0);
    // Having no devices counts as success with an empty list, and the list call is not needed.
    if (count == 0)
        return true;
    return cards.GetDeviceList != nullptr && cards.GetDeviceList(count, devices.data()) == 0;
}

// The window handle travels as the callback's user value, which CardDeviceCallback turns back into
// a window. A null callback withdraws the registration.
bool Register(int device, PD_DeviceCallback callback, HWND window)
{
    const DeviceControlInterface* control = DeviceControlOf(device);
    return control != nullptr && control->RegisterCallback(callback, reinterpret_cast<uintptr_t>(window)) == 0;
}

// Steps shared by the card services: the device's control table and its device record.
PD_DeviceInfo* DeviceInfoOf(int device, const DeviceControlInterface*& control)
{
    control = DeviceControlOf(device);
    if (control == nullptr)
        return nullptr;
    PD_DeviceInfo* info = nullptr;
    if (control->GetDeviceInfo(static_cast<uint32_t>(device), &info) != 0)
        return nullptr;
    return info;
}

}  // namespace

// Hands the event over by posting it, so the plug-in's call returns without waiting and the
// manager handles the event on the window's own thread. That thread has to run a message loop for
// events to arrive.
void CardDeviceCallback(uint32_t device, uint32_t event, uint32_t drive, uintptr_t window)
{
    if (window == 0)
        return;
    // Device 2 with event 1 becomes 0x00020001; the window procedure takes the event from the low
    // word and the device from the high word. Both are cut to 16 bits, while the drive has the
    // other parameter to itself.
    const WPARAM wParam = ((device & 0xFFFFu) << 16) | (event & 0xFFFFu);
    if (!PostMessageA(reinterpret_cast<HWND>(window), WM_CARDDEVICEEVENT, wParam, static_cast<LPARAM>(drive)))
        OutputDebugStringA("***oops, PostMessage failed\n");
}

LRESULT EventManagerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CARDDEVICEEVENT) {
        // An event that is dispatched while no manager is stored is dropped.
        if (CZovEventManager* eventManager = EventManagerOf(window))
            eventManager->OnCardDeviceEvent(LOWORD(wParam), HIWORD(wParam), static_cast<uint32_t>(lParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CZovEventManager::CreateWindowOnce()
{
    // A second Create replaces the window rather than leaving the first one behind.
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &EventManagerWndProc;
    // Room for the manager's pointer; without it, storing at kEventManagerSlot would fail.
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kEventManagerWindowClass;
    // Replacing a window leaves its class registered, so finding the class already there is not an
    // error.
    if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;
    // The window has no visible style and serves only to receive messages. If creation fails,
    // window_ stays null, which RegisterDeviceCallbacks reports.
    window_ = CreateWindowExA(0, kEventManagerWindowClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                              nullptr);
}

void CZovEventManager::DestroyWindowAndClass()
{
    // Cleared first so that a card event handled during destruction no longer reaches this
    // manager.
    SetWindowLongPtrA(window_, kEventManagerSlot, 0);
    DestroyWindow(window_);
    window_ = nullptr;
    // Has to follow DestroyWindow, because a class cannot be unregistered while one of its windows
    // exists.
    UnregisterClassA(kEventManagerWindowClass, GetModuleHandleA(nullptr));
}

// Translates the plug-in's event number into the manager's event id and fires it with the device
// and drive. Unknown events are ignored and still answer S_OK. The record is a local variable, so
// its address is good only until this method returns.
HRESULT CZovEventManager::OnCardDeviceEvent(uint32_t event, uint32_t device, uint32_t drive)
{
    int32_t id;
    switch (event) {
    case kCardArrived: id = kEventCardArrived; break;
    case kCardRemoved: id = kEventCardRemoved; break;
    case kCardChanged: id = kEventCardChanged; break;
    default: return S_OK;
    }
    DeviceEventRecord record{static_cast<int32_t>(device), static_cast<int32_t>(drive)};
    FireEvent(id, &record);
    return S_OK;
}

// Needs the window from CreateWindowOnce, because its handle is what the callback receives.
HRESULT CZovEventManager::RegisterDeviceCallbacks()
{
    if (window_ == nullptr) {
        // The system's reason when it kept one; never 0, which would report the failure as success.
        const DWORD error = GetLastError();
        return error != 0 ? static_cast<HRESULT>(error) : E_FAIL;
    }
    // Stored before any callback is registered, so that an event arriving at once already finds
    // its manager.
    SetWindowLongPtrA(window_, kEventManagerSlot, reinterpret_cast<LONG_PTR>(this));

    const CardServices& cards = CurrentCardServices();
    int count = 0;
    if (cards.GetDeviceCount == nullptr || cards.GetDeviceCount(&count) != 0)
        return E_FAIL;
    // The plug-in keeps one callback for all devices, so registering through device 0 also serves
    // cards that arrive later.
    if (count <= 0)
        return Register(0, &CardDeviceCallback, window_) ? S_OK : E_FAIL;
    std::vector<int> devices(static_cast<size_t>(count), 0);
    if (cards.GetDeviceList == nullptr || cards.GetDeviceList(count, devices.data()) != 0)
        return E_FAIL;
    for (int device : devices) {
        if (!Register(device, &CardDeviceCallback, window_))
            return E_FAIL;
    }
    return S_OK;
}

// Uses the same registration call with a null callback. Nothing is reported to the caller: a
// missing device list or a refusing device ends the attempt.
void CZovEventManager::WithdrawDeviceCallbacks()
{
    std::vector<int> devices;
    if (!ListDevices(devices))
        return;
    for (int device : devices) {
        if (!Register(device, nullptr, window_))
            break;
    }
}

// Runs one of the plug-in's operations on the device's record; its result, or E_FAIL without one.
HRESULT RunOnDeviceRecord(int32_t device, uint32_t (*DeviceControlInterface::*operation)(PD_DeviceInfo*))
{
    // The operation is a pointer to a member of the control table, itself a function pointer, so
    // one helper serves both formatting and audio initialization. The plug-in's own code is
    // returned as it stands.
    const DeviceControlInterface* control = nullptr;
    PD_DeviceInfo* info = DeviceInfoOf(device, control);
    if (info == nullptr)
        return E_FAIL;
    return static_cast<HRESULT>((control->*operation)(info));
}

HRESULT CZovEventManager::FormatCard(int32_t device)
{
    return RunOnDeviceRecord(device, &DeviceControlInterface::FormatCard);
}

HRESULT CZovEventManager::InitializeAudioCard(int32_t device)
{
    return RunOnDeviceRecord(device, &DeviceControlInterface::InitializeAudioCard);
}

// Asks whether the device layer is open before touching the device, so callers can tell a closed
// layer from E_FAIL for a device without a record. A query that is unavailable or fails also
// counts as closed.
HRESULT CZovEventManager::GetDeviceStatus(int32_t device, PD_DeviceStatus* out)
{
    const CardServices& cards = CurrentCardServices();
    int open = 0;
    if (cards.IsDeviceLayerOpen == nullptr || cards.IsDeviceLayerOpen(&open) != 0 || open == 0)
        return kZovDeviceLayerClosed;
    const DeviceControlInterface* control = nullptr;
    PD_DeviceInfo* info = DeviceInfoOf(device, control);
    if (info == nullptr)
        return E_FAIL;
    return static_cast<HRESULT>(control->GetDeviceStatus(info, out));
}

}  // namespace zov
