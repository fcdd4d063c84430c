#include "card/plugin/device/device_monitor.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <string>

#include "card/plugin/device/device_table.h"
#include "card/plugin/device/mutex_wait.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

namespace cardplug {

namespace {

constexpr DWORD kPassMs = 1000;
constexpr uint64_t kCatchUpMs = 10 * kPassMs;
constexpr uint32_t kNoSerial = 0xFFFFFFFF;

enum DriveClass : uint8_t { kAbsent = 0, kCdRom = 1, kOther = 2, kRemovable = 3, kRegistered = 4 };

struct Monitor {
    HANDLE thread = nullptr;
    HANDLE stop = nullptr;
    HANDLE callbackMutex = nullptr;
    std::atomic<bool> running{false};
    uint8_t driveClass[27] = {};
    uint32_t lastSerial[27] = {};
    bool slowPoll[27] = {}; // the volume failed for a reason other than an empty reader
    uint8_t pass = 0;
    uint64_t due = 0; // when the next pass is due on the layer's clock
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

bool ReadSerial(unsigned drive, uint32_t* serial, DWORD* error = nullptr)
{
    DWORD value = 0;
    if (!GetVolumeInformationA(Root(drive).c_str(), nullptr, 0, &value, nullptr, nullptr, nullptr, 0)) {
        if (error != nullptr)
            *error = GetLastError();
        return false;
    }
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

bool HaveCallback()
{
    std::lock_guard lock(M().callbackLock);
    return M().callback != nullptr;
}

// Releases the slots of drive `drive`; the host hears of each announced card, with the table released
// so that its callback may call into the plug-in. False when the layer stopped meanwhile: the table is
// then no longer held.
bool Release(unsigned drive)
{
    Monitor& m = M();
    m.driveClass[drive] = kAbsent;
    for (int i = 0; i < kDeviceSlots; ++i) {
        DeviceSlot& slot = Devices().slots[i];
        if (slot.info.drive != drive)
            continue;
        if (slot.arrivalAnnounced && HaveCallback()) {
            slot.arrivalAnnounced = false;
            ReleaseTable();
            Call(i, kCardRemoved, drive);
            if (!TakeMutex(TableMutexHandle(), m.stop))
                return false;
            if (slot.info.drive != drive)
                continue;
        }
        UnregisterCard(i);
    }
    return true;
}

// A removable drive whose volume may have changed: a new volume that holds a card is registered.
void LookAtRemovable(unsigned d)
{
    Monitor& m = M();
    uint8_t& cls = m.driveClass[d];
    cls = Classify(d);
    if (cls != kRemovable)
        return;
    if (m.slowPoll[d] && m.pass % 10 != 0)
        return;
    uint32_t serial = 0;
    DWORD error = 0;
    if (!ReadSerial(d, &serial, &error)) {
        m.lastSerial[d] = kNoSerial;
        m.slowPoll[d] = error != ERROR_NOT_READY;
        return;
    }
    if (serial == m.lastSerial[d])
        return;
    if (TestCard(d) == kTestNoCard) {
        m.lastSerial[d] = serial; // not tested again until its volume changes
        return;
    }
    m.lastSerial[d] = kNoSerial;
    m.slowPoll[d] = false;
    if (RegisterCard(d, serial) >= 0)
        cls = kRegistered;
}

// The card of a drive at class 4 is gone when the drive is no longer removable, its volume cannot be
// read, or no slot holds the drive with the serial now read.
bool CardGone(unsigned d)
{
    uint32_t serial = 0;
    if (Classify(d) != kRemovable || !ReadSerial(d, &serial))
        return true;
    for (const DeviceSlot& slot : Devices().slots) {
        if (slot.info.drive == d && slot.volumeSerial == serial)
            return false;
    }
    return true;
}

// One pass over C: to Z: under the table. False when the layer stopped during a removal callback.
bool OnePass()
{
    Monitor& m = M();
    for (unsigned d = 3; d <= 26; ++d) {
        uint8_t& cls = m.driveClass[d];
        switch (cls) {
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
        case kRemovable:
            LookAtRemovable(d);
            break;
        case kRegistered:
            if (CardGone(d) && !Release(d))
                return false;
            break;
        }
    }
    m.pass = uint8_t((m.pass + 1) % 128);
    return true;
}

// The cards registered but not yet announced, picked under the table (which the caller holds) and
// marked announced there; the host hears of them once the table is released, so that its callback may
// call into the plug-in.
struct Arrivals {
    int count = 0;
    int slots[kDeviceSlots] = {};
    unsigned drives[kDeviceSlots] = {};
};

Arrivals PickArrivals()
{
    Arrivals picked;
    if (!HaveCallback())
        return picked;
    for (int i = 0; i < kDeviceSlots; ++i) {
        DeviceSlot& slot = Devices().slots[i];
        if (slot.sdInfo != nullptr && !slot.arrivalAnnounced && slot.info.drive != 0) {
            slot.arrivalAnnounced = true;
            picked.slots[picked.count] = i;
            picked.drives[picked.count++] = slot.info.drive;
        }
    }
    return picked;
}

void AnnounceArrivals(const Arrivals& arrivals)
{
    for (int k = 0; k < arrivals.count && M().running; ++k)
        Call(arrivals.slots[k], kCardArrived, arrivals.drives[k]);
}

// The passes keep to a grid of one a second from the start, so that moving the layer's clock by n
// seconds makes exactly n passes, however late the thread came to its wait: the wait is for the due time
// on the clock itself, not for a span worked out before it, which a clock moved in between would put a
// whole pass late. Passes missed while the monitor was held up (a suspension) are made up only as far as
// the last ten.
bool StoppedBeforeDue()
{
    Monitor& m = M();
    platform::kernel::WaitOptions options;
    options.deadlineMs = m.due;
    return platform::kernel::WaitForHandles(std::span<const HANDLE>(&m.stop, 1), options) != WAIT_TIMEOUT;
}

DWORD WINAPI MonitorThread(void*)
{
    Monitor& m = M();
    while (m.running) {
        if (StoppedBeforeDue())
            return 0;
        const uint64_t now = GetTickCount64();
        m.due += kPassMs;
        if (now > m.due + kCatchUpMs)
            m.due = now - kCatchUpMs;
        if (!TakeMutex(m.callbackMutex, m.stop))
            return 0;
        if (!TakeMutex(TableMutexHandle(), m.stop)) {
            ReleaseMutex(m.callbackMutex);
            return 0;
        }
        // A stop that came while the thread took the table: the table is given back before the thread
        // ends, or the stop's own use of it would find it abandoned.
        if (!m.running) {
            ReleaseTable();
            ReleaseMutex(m.callbackMutex);
            return 0;
        }
        if (OnePass()) {
            const Arrivals arrivals = PickArrivals();
            ReleaseTable();
            AnnounceArrivals(arrivals);
        }
        ReleaseMutex(m.callbackMutex);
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
        const DWORD present = GetLogicalDrives();
        for (unsigned d = 0; d <= 26; ++d) {
            m.lastSerial[d] = kNoSerial;
            m.slowPoll[d] = false;
            m.driveClass[d] = d >= 3 && (present & (1u << (d - 1))) != 0 ? Classify(d) : uint8_t(kAbsent);
        }
        m.pass = 0;
        m.due = GetTickCount64();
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
