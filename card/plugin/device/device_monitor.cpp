#include "card/plugin/device/device_monitor.h"

#include <atomic>
#include <mutex>
#include <string>

#include "card/plugin/device/device_table.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

namespace cardplug {

namespace {

constexpr DWORD kPassMs = 1000;
constexpr uint32_t kNoSerial = 0xFFFFFFFF;

enum DriveClass : uint8_t { kAbsent = 0, kCdRom = 1, kOther = 2, kRemovable = 3, kRegistered = 4 };

struct Monitor {
    HANDLE thread = nullptr;
    HANDLE stop = nullptr;
    HANDLE callbackMutex = nullptr;
    std::atomic<bool> running{false};
    uint8_t driveClass[27] = {};
    uint32_t lastSerial[27] = {};
    uint8_t pass = 0;
    std::mutex callbackLock;
    PD_DeviceCallback callback = nullptr;
    uintptr_t user = 0;
};

Monitor& M()
{
    static Monitor m;
    return m;
}

std::string Root(unsigned drive) { return std::string(1, char('@' + drive)) + ":\\"; }

uint8_t Classify(unsigned drive)
{
    switch (GetDriveTypeA(Root(drive).c_str())) {
    case DRIVE_NO_ROOT_DIR:
        return kAbsent;
    case DRIVE_REMOVABLE:
        return kRemovable;
    case DRIVE_CDROM:
        return kCdRom;
    default:
        return kOther;
    }
}

bool ReadSerial(unsigned drive, uint32_t* serial)
{
    DWORD value = 0;
    if (!GetVolumeInformationA(Root(drive).c_str(), nullptr, 0, &value, nullptr, nullptr, nullptr, 0))
        return false;
    *serial = value;
    return true;
}

void Call(int slot, uint32_t event, unsigned drive)
{
    Monitor& m = M();
    PD_DeviceCallback callback = nullptr;
    uintptr_t user = 0;
    {
        std::lock_guard lock(m.callbackLock);
        callback = m.callback;
        user = m.user;
    }
    if (callback != nullptr)
        callback(uint32_t(slot + 1), event, drive, user);
}

// Releases the slots of drive `drive`; the host hears of each announced card.
void Release(unsigned drive)
{
    Monitor& m = M();
    m.driveClass[drive] = kAbsent;
    for (int i = 0; i < kDeviceSlots; ++i) {
        DeviceSlot& slot = Devices().slots[i];
        if (slot.info.drive != drive)
            continue;
        if (slot.arrivalAnnounced) {
            slot.arrivalAnnounced = false;
            Call(i, kCardRemoved, drive);
        }
        UnregisterCard(i);
    }
}

void OnePass()
{
    Monitor& m = M();
    for (unsigned d = 3; d <= 26; ++d) {
        uint8_t& cls = m.driveClass[d];
        const uint8_t before = cls;
        switch (before) {
        case kAbsent:
            if (m.pass % 2 == 0)
                cls = Classify(d);
            break;
        case kCdRom:
            if (m.pass % 8 == 0)
                cls = Classify(d);
            break;
        case kOther:
            if (m.pass % 4 == 0)
                cls = Classify(d);
            break;
        case kRemovable: {
            cls = Classify(d);
            if (cls != kRemovable)
                break;
            uint32_t serial = 0;
            if (!ReadSerial(d, &serial)) {
                m.lastSerial[d] = kNoSerial;
                break;
            }
            if (serial == m.lastSerial[d])
                break;
            // A new volume on a removable drive: a card (the card test answers for it).
            DeviceSlot probe;
            probe.info.drive = d;
            if (Devices().access->CardState(probe) == kPdNoCard) {
                m.lastSerial[d] = serial;
                break;
            }
            m.lastSerial[d] = kNoSerial;
            if (RegisterCard(d, serial) >= 0)
                cls = kRegistered;
            break;
        }
        case kRegistered: {
            uint32_t serial = 0;
            bool held = Classify(d) == kRemovable && ReadSerial(d, &serial);
            if (held) {
                held = false;
                for (const DeviceSlot& slot : Devices().slots)
                    held = held || (slot.info.drive == d && slot.volumeSerial == serial);
            }
            if (!held)
                Release(d);
            break;
        }
        }
    }
    m.pass = uint8_t((m.pass + 1) % 128);
}

DWORD WINAPI MonitorThread(void*)
{
    Monitor& m = M();
    while (m.running) {
        HANDLE callbackWait[2] = {m.callbackMutex, m.stop};
        if (WaitForMultipleObjects(2, callbackWait, FALSE, INFINITE) != WAIT_OBJECT_0)
            return 0;
        HANDLE tableWait[2] = {TableMutexHandle(), m.stop};
        if (WaitForMultipleObjects(2, tableWait, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ReleaseMutex(m.callbackMutex);
            return 0;
        }
        if (m.running)
            OnePass();
        ReleaseTable();
        for (int i = 0; i < kDeviceSlots && m.running; ++i) {
            DeviceSlot& slot = Devices().slots[i];
            if (slot.sdInfo != nullptr && !slot.arrivalAnnounced && slot.info.drive != 0) {
                bool haveCallback = false;
                {
                    std::lock_guard lock(m.callbackLock);
                    haveCallback = m.callback != nullptr;
                }
                if (!haveCallback)
                    break;
                slot.arrivalAnnounced = true;
                Call(i, kCardArrived, slot.info.drive);
            }
        }
        ReleaseMutex(m.callbackMutex);
        WaitForSingleObject(m.stop, kPassMs);
    }
    return 0;
}

} // namespace

bool StartDeviceMonitor()
{
    Monitor& m = M();
    if (m.thread != nullptr)
        return true;
    {
        TableLock lock;
        for (unsigned d = 0; d <= 26; ++d) {
            m.lastSerial[d] = kNoSerial;
            m.driveClass[d] = d >= 3 ? Classify(d) : uint8_t(kAbsent);
        }
    }
    m.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m.callbackMutex = CreateMutexA(nullptr, FALSE, kCallbackMutexName);
    if (m.stop == nullptr || m.callbackMutex == nullptr)
        return false;
    m.running = true;
    m.thread = CreateThread(nullptr, 0, MonitorThread, nullptr, 0, nullptr);
    if (m.thread == nullptr) {
        m.running = false;
        return false;
    }
    return true;
}

void StopDeviceMonitor()
{
    Monitor& m = M();
    if (m.thread == nullptr)
        return;
    // The thread ends first, so that nothing it does can meet a slot being released.
    m.running = false;
    SetEvent(m.stop);
    WaitForSingleObject(m.thread, INFINITE);
    CloseHandle(m.thread);
    CloseHandle(m.stop);
    CloseHandle(m.callbackMutex);
    m.thread = m.stop = m.callbackMutex = nullptr;
    TableLock lock;
    for (int i = 0; i < kDeviceSlots; ++i) {
        if (Devices().slots[i].info.drive != 0)
            UnregisterCard(i);
    }
}

HANDLE DeviceMonitorThread() { return M().thread; }

void AnnounceCardEvent(int slot, uint32_t event, unsigned drive) { Call(slot, event, drive); }

void SetDeviceCallback(PD_DeviceCallback callback, uintptr_t user)
{
    std::lock_guard lock(M().callbackLock);
    M().callback = callback;
    M().user = user;
}

} // namespace cardplug
