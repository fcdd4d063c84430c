/*
 * Plays a USB storage driver over a table of simulated devices. A port driver finds the exports by
 * name through the two loader calls, walks the devices by handle, registers a completion routine
 * and starts request blocks. Starting a block only logs and queues it; Carry does the work when
 * the deferred call runs and reads the block again then, so the block must stay alive and
 * unchanged until completion. The test functions plug devices in and read the log and counters
 * from the same shared Storage.
 */
#include "platform/vxd/usb_mass_storage.h"

#include "little_endian.h"
#include "platform/vxd/ios.h"
#include "platform/vxd/linear_memory.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <strings.h>
#include <utility>

namespace vxd {
namespace {

constexpr DWORD kModuleHandle = 0x5D000000;
constexpr DWORD kFirstDevice = 0x100;
constexpr uint8_t kOpRequestSense = 0x03;

// `targets` and `sense` are both indexed by LUN and have the same length.
struct Device {
    DWORD handle;
    DWORD pdo;
    DWORD devnode;
    std::vector<std::shared_ptr<scsi::Target>> targets;
    UsbCompletion completion = nullptr;
    std::vector<std::optional<scsi::SenseData>> sense;   // per LUN, left by a check condition
};

struct Storage {
    std::vector<Device> devices;
    bool loaded = true;
    std::set<std::string> hidden;
    std::vector<test::StartedRequest> started;
    int inFlight = 0;
    int peak = 0;
    DWORD nextDevnode = 0x7000;
};

// Guarded by ring 0, like everything a driver reaches.
Storage& TheStorage()
{
    static Storage* s = new Storage;
    return *s;
}

Device* DeviceOf(DWORD handle)
{
    for (Device& d : TheStorage().devices)
        if (d.handle == handle)
            return &d;
    return nullptr;
}

// Walks the devices in plug order. The caller starts with *device at 0 and passes back the handle
// written there: 0 gives 0x100 with PDO 0x8100, then 0x101 with 0x8101. At the end, or for an
// unknown handle, the result is 0 and *device is left alone.
DWORD SDMAS_GetNextPDO(DWORD* device)
{
    Ring0 ring0;
    auto& devices = TheStorage().devices;
    if (!device)
        return 0;
    size_t next = 0;
    if (*device != 0) {
        auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.handle == *device; });
        if (it == devices.end())
            return 0;
        next = size_t(it - devices.begin()) + 1;
    }
    if (next >= devices.size())
        return 0;
    *device = devices[next].handle;
    return devices[next].pdo;
}

DWORD SDMAS_GetMaxLun(DWORD handle)
{
    Ring0 ring0;
    Device* d = DeviceOf(handle);
    // The highest LUN, not the number of them: two targets give 1. A single target gives 0, and so
    // does an unknown handle.
    return d ? DWORD(d->targets.size() - 1) : 0;
}

void SDMAS_RegisterCompletionHandler(DWORD handle, UsbCompletion completion)
{
    Ring0 ring0;
    if (Device* d = DeviceOf(handle))
        d->completion = completion;
}

// Runs the command of a started block now, at completion time.
DWORD Carry(uint8_t* block)
{
    Device* d = DeviceOf(le::Load32(block + kUrbDevice));
    BYTE lun = block[kUrbLun];
    BYTE cdbLength = block[kUrbCdbLength];
    DWORD length = le::Load32(block + kUrbLength);
    DWORD flags = le::Load32(block + kUrbFlags);
    if (!d || lun >= d->targets.size() || cdbLength == 0 || cdbLength > 16)
        return kUrbStatusFailed;
    // Without a direction there is no data phase, whatever length the block names.
    bool dataPhase = (flags & (kUrbFlagDataIn | kUrbFlagDataOut)) != 0;
    if (!dataPhase)
        length = 0;
    const uint8_t* cdb = Resolve(le::Load32(block + kUrbCdb), cdbLength);
    uint8_t* data = length ? Resolve(le::Load32(block + kUrbBuffer), length) : nullptr;
    if (!cdb || (length && !data))
        return kUrbStatusFailed;
    std::span<uint8_t> buffer(data, length);
    // Answered here and not passed to the target. The stored sense is handed out once, then
    // cleared, even if the caller's buffer takes only part of it; with none stored, a default
    // record is used. Asking for more bytes than the record has copies it whole and reports a
    // length mismatch.
    if (cdb[0] == kOpRequestSense) {
        scsi::SenseData sense = d->sense[lun].value_or(scsi::SenseData{0x70, 0, 0, 0, 0, 0, 0, 10});
        d->sense[lun].reset();
        size_t n = std::min<size_t>(length, sense.size());
        if (n != 0)
            std::memcpy(data, sense.data(), n);
        return n == length ? kUrbStatusGood : kUrbStatusLengthMismatch;
    }
    // Data-in wins if both direction flags are set.
    scsi::Direction direction = (flags & kUrbFlagDataIn)    ? scsi::Direction::In
                                : (flags & kUrbFlagDataOut) ? scsi::Direction::Out
                                                            : scsi::Direction::None;
    scsi::Outcome outcome = d->targets[lun]->Execute(std::span(cdb, cdbLength), direction, buffer);
    if (outcome.transportError != 0)
        return kUrbStatusFailed;
    if (outcome.status == scsi::kStatusCheckCondition) {
        // Kept until a REQUEST SENSE for this LUN reads it or a later check condition replaces it.
        d->sense[lun] = outcome.sense;
        return kUrbStatusCheckCondition;
    }
    if (outcome.status != scsi::kStatusGood)
        return kUrbStatusFailed;
    // A short transfer is not a failure: 36 bytes moved of 512 asked gives a length mismatch.
    return outcome.transferred == length ? kUrbStatusGood : kUrbStatusLengthMismatch;
}

void SDMAS_StartRequest(uint8_t* block)
{
    Ring0 ring0;
    Storage& s = TheStorage();
    if (!block)
        return;
    BYTE cdbLength = block[kUrbCdbLength];
    // Copied for the log now, since the caller may reuse the memory after completion. An address
    // that does not resolve logs an empty command, and the block is still queued, to fail in
    // Carry.
    const uint8_t* cdb = Resolve(le::Load32(block + kUrbCdb), std::min<BYTE>(cdbLength, 16));
    s.started.push_back(test::StartedRequest{cdb ? std::vector<uint8_t>(cdb, cdb + std::min<BYTE>(cdbLength, 16))
                                                 : std::vector<uint8_t>{},
                                             block[kUrbLun], le::Load32(block + kUrbLength),
                                             le::Load32(block + kUrbFlags), le::Load32(block + kUrbBlockSize)});
    s.peak = std::max(s.peak, ++s.inFlight);
    ScheduleDeferred([block] {
        Storage& st = TheStorage();
        // Lowered before the completion routine runs, so a routine that starts the next request at
        // once does not push the peak to 2.
        --st.inFlight;
        DWORD status = Carry(block);
        // Stored before the completion call so that the routine can read it; until then the field
        // holds what the caller left there.
        le::Store32(block + kUrbStatus, status);
        // Looked up by handle again, not kept as a pointer, because plugging in a device can move
        // the vector's elements. If the device is gone, no completion is called.
        Device* d = DeviceOf(le::Load32(block + kUrbDevice));
        if (d && d->completion)
            d->completion(block);
    });
}

struct Export {
    const char* name;
    void* proc;
};

const Export kExports[] = {
    {"SDMAS_GetNextPDO", reinterpret_cast<void*>(&SDMAS_GetNextPDO)},
    {"SDMAS_GetMaxLun", reinterpret_cast<void*>(&SDMAS_GetMaxLun)},
    {"SDMAS_RegisterCompletionHandler", reinterpret_cast<void*>(&SDMAS_RegisterCompletionHandler)},
    {"SDMAS_StartRequest", reinterpret_cast<void*>(&SDMAS_StartRequest)},
};

}  // namespace

// The module name matches in any letter case. On failure *module is not written.
DWORD _PELDR_GetModuleHandle(const char* name, DWORD* module)
{
    Ring0 ring0;
    if (!name || !module || !TheStorage().loaded || strcasecmp(name, kUsbStorageModule) != 0)
        return 1;
    *module = kModuleHandle;
    return 0;
}

DWORD _PELDR_GetProcAddress(DWORD module, const char* name, void** proc)
{
    Ring0 ring0;
    if (module != kModuleHandle || !name || !proc)
        return 1;
    for (const Export& e : kExports) {
        // Export names are case-sensitive, and a hidden one fails just like an unknown one.
        if (std::strcmp(e.name, name) == 0 && !TheStorage().hidden.count(name)) {
            *proc = e.proc;
            return 0;
        }
    }
    return 1;
}

namespace test {

DWORD PlugUsbStorage(std::vector<std::shared_ptr<scsi::Target>> targets)
{
    Ring0 ring0;
    Storage& s = TheStorage();
    Device d;
    d.handle = kFirstDevice + DWORD(s.devices.size());
    d.pdo = 0x8000 + d.handle;
    d.devnode = s.nextDevnode++;
    // Must come before the move below, which empties `targets`.
    d.sense.resize(targets.size());
    d.targets = std::move(targets);
    DWORD adapterDevnode = s.nextDevnode++;
    AddPhysicalDeviceObject(d.pdo, d.devnode);
    AddDevnode(adapterDevnode, d.devnode);
    s.devices.push_back(std::move(d));
    return adapterDevnode;
}

void UnplugAllUsbStorage()
{
    Ring0 ring0;
    Storage& s = TheStorage();
    // Handles start again at 0x100 after this, but `nextDevnode` is not reset, so new devices
    // still get new devnodes.
    s.devices.clear();
    s.loaded = true;
    s.hidden.clear();
    s.started.clear();
    s.inFlight = 0;
    s.peak = 0;
}

void SetUsbStorageLoaded(bool loaded)
{
    Ring0 ring0;
    TheStorage().loaded = loaded;
}

void HideUsbExport(const std::string& name)
{
    Ring0 ring0;
    TheStorage().hidden.insert(name);
}

std::vector<StartedRequest> TakeStartedRequests()
{
    Ring0 ring0;
    return std::exchange(TheStorage().started, {});
}

int TakePeakInFlight()
{
    Ring0 ring0;
    Storage& s = TheStorage();
    // The new peak starts from the requests still in flight, not from 0: with a peak of 5 and 3 in
    // flight, this returns 5 and leaves 3.
    return std::exchange(s.peak, s.inFlight);
}

}  // namespace test
}  // namespace vxd
