/*
 * Answers ASPI requests by routing adapter, target and LUN to a scsi::Target and writing the
 * result back into the caller's request block. SendASPI32Command dispatches on the command byte,
 * and Execute finds the target, checks the request, runs it and either completes it at once or
 * parks it until a timer calls CompletePending. One process-wide Table, guarded by its lock, holds
 * the simulated devices, the host's listed adapters and the parked requests. Functions ending in
 * Locked expect the caller to hold that lock, which is not recursive. Device commands run after it
 * is released.
 */
#include "platform/aspi/aspi.h"

#include "platform/aspi/host_devices.h"
#include "platform/debug/debug.h"
#include "platform/kernel/sync.h"
#include "platform/scsi/sg_io_target.h"
#include "platform/timers/timers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace aspi {

namespace {

constexpr int kMaxTargets = 16;
constexpr int kMaxLuns = 8;
constexpr BYTE kHostSelectionTimeout = 0x11;

// A real device: opened at its first command, so that listing the host needs no rights.
struct HostUnit {
    host::Device device;
    std::shared_ptr<scsi::Target> target;
    // Set after the first failed open so the message is printed once; later requests still try the
    // open again.
    bool refused = false;
};

// A command that has already run and whose result is being held back. The caller's request block
// and buffer must stay valid until it completes or is aborted.
struct Pending {
    SRB_ExecSCSICmd* srb = nullptr;
    scsi::Outcome outcome;
    std::vector<uint8_t> data;   // what the device answered, delivered with the completion
    bool dataIn = false;
    // Stays 0 until Execute has stored the id that timeSetEvent returned.
    UINT timer = 0;
};

struct Table {
    std::mutex lock;
    std::map<std::pair<int, int>, std::shared_ptr<scsi::Target>> simulated;   // (target, LUN) on adapter 0
    // True once the host list is settled, even when it was settled as empty.
    bool hostListed = false;
    bool useHost = true;
    // Indexed by adapter number, less one while a simulated device is attached.
    std::vector<std::map<std::pair<int, int>, HostUnit>> hostAdapters;
    // Keyed by a running number rather than by the request's pointer, so a timer that fires late
    // finds no entry instead of a newer request that reuses the same block.
    std::map<uint64_t, Pending> pending;
    uint64_t nextPending = 1;
};

Table& State()
{
    // Allocated once and never destroyed, so a timer callback running during process exit still
    // finds a live table.
    static Table* table = new Table;
    return *table;
}

// Builds the host adapter list on first need; later calls return at once until UseHostDevices
// clears hostListed.
void ListHostLocked(Table& t)
{
    if (t.hostListed)
        return;
    t.hostListed = true;
    t.hostAdapters.clear();
    if (!t.useHost)
        return;
    std::map<std::pair<int, int>, size_t> adapterOf;
    for (const host::Device& d : host::ListDevices()) {
        // Targets 0 to 15 and LUNs 0 to 7 are kept. A host/channel pair with no device in that
        // range gets no adapter number.
        if (d.target >= kMaxTargets || d.lun >= kMaxLuns)
            continue;
        auto key = std::make_pair(d.host, d.channel);
        auto it = adapterOf.find(key);
        // Adapters are numbered in order of first appearance. With sorted devices on host/channel
        // 0:0, 0:0 and 2:0, the first two share index 0 and the third gets index 1.
        if (it == adapterOf.end()) {
            it = adapterOf.emplace(key, t.hostAdapters.size()).first;
            t.hostAdapters.emplace_back();
        }
        t.hostAdapters[it->second][{d.target, d.lun}] = HostUnit{d, nullptr, false};
    }
}

int AdapterCountLocked(Table& t)
{
    ListHostLocked(t);
    // All simulated devices share one adapter, so two host adapters and five simulated devices
    // count as 3.
    return int(t.hostAdapters.size()) + (t.simulated.empty() ? 0 : 1);
}

// The device at an address; null when nothing answers there. `limit` receives its transfer limit.
std::shared_ptr<scsi::Target> FindLocked(Table& t, int adapter, int target, int lun, BYTE* status)
{
    ListHostLocked(t);
    *status = SS_NO_DEVICE;
    // While a simulated device is attached, adapter 0 is the simulated one and adapter 1 maps to
    // hostAdapters[0]. With none attached, adapter 0 is hostAdapters[0], so attaching the first or
    // detaching the last shifts the host numbers.
    if (!t.simulated.empty()) {
        if (adapter == 0) {
            auto it = t.simulated.find({target, lun});
            return it == t.simulated.end() ? nullptr : it->second;
        }
        --adapter;
    }
    if (adapter < 0 || size_t(adapter) >= t.hostAdapters.size()) {
        *status = SS_INVALID_HA;
        return nullptr;
    }
    auto it = t.hostAdapters[size_t(adapter)].find({target, lun});
    if (it == t.hostAdapters[size_t(adapter)].end())
        return nullptr;
    HostUnit& unit = it->second;
    if (!unit.target) {
        // Read-write is tried first. Only a permission or read-only error leads to the read-only
        // attempt; others, such as a missing node, are reported directly.
        int fd = ::open(unit.device.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = ::open(unit.device.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A refusal is a failed command, reported once on the debugger.
            if (!unit.refused) {
                std::string line = "ASPI: cannot open " + unit.device.node + ": " + std::strerror(errno) + "\n";
                OutputDebugStringA(line.c_str());
                unit.refused = true;
            }
            *status = SS_ERR;
            return nullptr;
        }
        unit.target = scsi::SgIoTarget::Adopt(fd);
        if (!unit.target) {
            *status = SS_ERR;
            return nullptr;
        }
    }
    return unit.target;
}

// The queue limit found when the host was listed, or 0 for no known limit. It must renumber
// adapters as FindLocked does; a simulated adapter 0 becomes -1 here and so yields 0.
size_t HostLimitLocked(Table& t, int adapter, int target, int lun)
{
    if (!t.simulated.empty())
        --adapter;
    if (adapter < 0 || size_t(adapter) >= t.hostAdapters.size())
        return 0;
    auto it = t.hostAdapters[size_t(adapter)].find({target, lun});
    return it == t.hostAdapters[size_t(adapter)].end() ? 0 : it->second.device.maxTransfer;
}

// Commands that carry data to the device, for requests that leave the direction to the command.
bool SendsData(uint8_t opcode)
{
    // An opcode not listed counts as reading: 0x2A gives Out, 0x12 gives In.
    switch (opcode) {
    case 0x04: case 0x0A: case 0x15: case 0x2A: case 0x2E: case 0x3B: case 0x55: case 0xAA:
        return true;
    default:
        return false;
    }
}

void WriteOutcome(SRB_ExecSCSICmd* srb, const scsi::Outcome& o)
{
    srb->SRB_HaStat = 0;
    srb->SRB_TargStat = o.status;
    // The command never reached the device, so the host status carries the failure and no sense
    // data is copied.
    if (o.transportError != 0) {
        srb->SRB_HaStat = kHostSelectionTimeout;
        srb->SRB_Status = SS_ERR;
        return;
    }
    if (o.status == scsi::kStatusGood) {
        srb->SRB_Status = SS_COMP;
        return;
    }
    if (o.status == scsi::kStatusCheckCondition) {
        // Bounded by what the caller asked for, the 16-byte SenseArea and what the device
        // returned: 14 requested and 18 returned copies 14.
        size_t n = std::min<size_t>({srb->SRB_SenseLen, sizeof srb->SenseArea, o.sense.size()});
        std::memcpy(srb->SenseArea, o.sense.data(), n);
    }
    srb->SRB_Status = SS_ERR;
}

// Timer callback that delivers a parked result. Taking the entry out of the map under the lock
// decides who finishes the request, so CompletePending and Abort cannot both do it.
void CompletePending(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    Table& t = State();
    Pending done;
    {
        std::lock_guard guard(t.lock);
        auto it = t.pending.find(uint64_t(user));
        if (it == t.pending.end())
            return;   // aborted
        done = std::move(it->second);
        t.pending.erase(it);
    }
    SRB_ExecSCSICmd* srb = done.srb;
    if (done.dataIn)
        std::memcpy(srb->SRB_BufPointer, done.data.data(), std::min<size_t>(done.data.size(), srb->SRB_BufLen));
    WriteOutcome(srb, done.outcome);
    // The event comes last, because a waiting thread may read the status and data, or reuse the
    // block, as soon as it is set.
    if ((srb->SRB_Flags & SRB_EVENT_NOTIFY) && srb->SRB_PostProc)
        SetEvent(srb->SRB_PostProc);
}

// Runs one command and returns its status. Requests rejected before reaching the device return
// their status directly, without setting the event.
DWORD Execute(SRB_ExecSCSICmd* srb)
{
    Table& t = State();
    std::shared_ptr<scsi::Target> target;
    size_t limit = 0;
    {
        std::lock_guard guard(t.lock);
        BYTE status = SS_NO_DEVICE;
        // The shared pointer keeps the target alive after the lock is released, even if it is
        // detached meanwhile.
        target = FindLocked(t, srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun, &status);
        if (!target) {
            srb->SRB_Status = status;
            return status;
        }
        // The target's own limit wins; the host's queue limit is used only when the target reports
        // 0. If both are 0, the length is not checked.
        limit = target->MaxTransferLength();
        if (limit == 0)
            limit = HostLimitLocked(t, srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun);
    }
    // CDBByte holds 16 bytes, so a longer command would be read past its end. A length without a
    // buffer is refused too, while a zero length needs no pointer.
    if (srb->SRB_CDBLen == 0 || srb->SRB_CDBLen > 16 || (srb->SRB_BufLen && !srb->SRB_BufPointer)) {
        srb->SRB_Status = SS_INVALID_SRB;
        return SS_INVALID_SRB;
    }
    if (limit != 0 && srb->SRB_BufLen > limit) {
        srb->SRB_Status = SS_BUFFER_TO_BIG;
        return SS_BUFFER_TO_BIG;
    }
    scsi::Direction direction = scsi::Direction::None;
    // No data means no direction, whatever the flags say. Otherwise SRB_DIR_OUT is tested first,
    // then SRB_DIR_IN, and the opcode decides only when neither is set.
    if (srb->SRB_BufLen) {
        if (srb->SRB_Flags & SRB_DIR_OUT)
            direction = scsi::Direction::Out;
        else if (srb->SRB_Flags & SRB_DIR_IN)
            direction = scsi::Direction::In;
        else
            direction = SendsData(srb->CDBByte[0]) ? scsi::Direction::Out : scsi::Direction::In;
    }
    // A late answer fills the caller's buffer only when it completes: until then the caller sees what
    // it put there.
    const uint32_t delay = target->AnswerDelayMs();
    std::vector<uint8_t> late;
    std::span<uint8_t> buffer(srb->SRB_BufPointer, direction == scsi::Direction::None ? 0 : srb->SRB_BufLen);
    if (delay > 0 && direction == scsi::Direction::In) {
        // Starts as a copy of the caller's bytes, so any part the device leaves unwritten is
        // copied back unchanged at completion.
        late.assign(buffer.begin(), buffer.end());
        buffer = late;
    }
    // The device runs the command now even if its answer is delayed; the delay only postpones the
    // report.
    scsi::Outcome outcome = target->Execute(std::span<const uint8_t>(srb->CDBByte, srb->SRB_CDBLen), direction, buffer);
    if (outcome.transportError != 0) {
        std::string line = "ASPI: command " + std::to_string(srb->CDBByte[0]) + " to " + std::to_string(srb->SRB_HaId) +
                           ":" + std::to_string(srb->SRB_Target) + ":" + std::to_string(srb->SRB_Lun) +
                           " not delivered (error " + std::to_string(outcome.transportError) + ")\n";
        OutputDebugStringA(line.c_str());
    }
    if (delay > 0) {
        uint64_t id;
        {
            // The entry must exist before the timer starts, since CompletePending treats a missing
            // id as aborted.
            std::lock_guard guard(t.lock);
            id = t.nextPending++;
            t.pending[id] = Pending{srb, outcome, std::move(late), direction == scsi::Direction::In, 0};
        }
        // Written before the timer starts, or it could overwrite the final status of a callback
        // that has already run.
        srb->SRB_Status = SS_PENDING;
        UINT timer = timeSetEvent(delay, 1, CompletePending, DWORD_PTR(id), TIME_ONESHOT);
        // Without a timer nothing would finish the request, so it is completed here and its final
        // status returned.
        if (timer == 0) {
            CompletePending(0, 0, DWORD_PTR(id), 0, 0);
            return srb->SRB_Status;
        }
        std::lock_guard guard(t.lock);
        // The callback may already have fired and removed the entry, in which case there is no
        // timer id to keep.
        if (auto it = t.pending.find(id); it != t.pending.end())
            it->second.timer = timer;
        return SS_PENDING;
    }
    WriteOutcome(srb, outcome);
    if ((srb->SRB_Flags & SRB_EVENT_NOTIFY) && srb->SRB_PostProc)
        SetEvent(srb->SRB_PostProc);
    return srb->SRB_Status;
}

// Withdraws a parked request, matched by its pointer. The device has already run the command, so
// only its held result and data are dropped.
DWORD Abort(SRB_Abort* abort)
{
    Table& t = State();
    SRB_ExecSCSICmd* srb = nullptr;
    UINT timer = 0;
    {
        std::lock_guard guard(t.lock);
        for (auto it = t.pending.begin(); it != t.pending.end(); ++it) {
            if (it->second.srb == abort->SRB_ToAbort) {
                srb = it->second.srb;
                timer = it->second.timer;
                t.pending.erase(it);
                break;
            }
        }
    }
    // Done outside the lock because CompletePending needs that lock. If the id was not stored yet,
    // the timer still fires but finds no entry.
    if (timer)
        timeKillEvent(timer);
    if (srb) {
        srb->SRB_Status = SS_ABORTED;
        if ((srb->SRB_Flags & SRB_EVENT_NOTIFY) && srb->SRB_PostProc)
            SetEvent(srb->SRB_PostProc);
    }
    abort->SRB_Status = SS_COMP;
    return SS_COMP;
}

}  // namespace

// Tries targets 0 to 15 and looks only at LUN 0. When all 16 are taken it returns -1 in each
// field.
Address AttachSimulated(std::shared_ptr<scsi::Target> device)
{
    Table& t = State();
    std::lock_guard guard(t.lock);
    for (int target = 0; target < kMaxTargets; ++target) {
        if (!t.simulated.count({target, 0})) {
            t.simulated[{target, 0}] = std::move(device);
            return Address{0, target, 0};
        }
    }
    return Address{-1, -1, -1};
}

bool AttachSimulatedAt(const Address& address, std::shared_ptr<scsi::Target> device)
{
    if (address.adapter != 0 || address.target < 0 || address.target >= kMaxTargets || address.lun < 0 ||
        address.lun >= kMaxLuns)
        return false;
    Table& t = State();
    std::lock_guard guard(t.lock);
    // emplace leaves an occupied address untouched and reports false.
    return t.simulated.emplace(std::make_pair(address.target, address.lun), std::move(device)).second;
}

void DetachSimulated(const std::shared_ptr<scsi::Target>& device)
{
    Table& t = State();
    std::lock_guard guard(t.lock);
    // Removes the device from every address it was attached at.
    std::erase_if(t.simulated, [&](const auto& entry) { return entry.second == device; });
}

void ResetForTests()
{
    Table& t = State();
    std::lock_guard guard(t.lock);
    t.simulated.clear();
    t.hostAdapters.clear();
    // Marking the empty list as settled keeps ListHostLocked from filling it again.
    t.hostListed = true;
    t.useHost = false;
}

void UseHostDevices()
{
    Table& t = State();
    std::lock_guard guard(t.lock);
    t.useHost = true;
    t.hostListed = false;
}

}  // namespace aspi

// Three adapters give 0x0103; none gives 0xE800.
DWORD GetASPI32SupportInfo()
{
    aspi::Table& t = aspi::State();
    std::lock_guard guard(t.lock);
    int count = aspi::AdapterCountLocked(t);
    if (count == 0)
        return DWORD(SS_NO_ADAPTERS) << 8;
    return (DWORD(SS_COMP) << 8) | DWORD(std::min(count, 255));
}

DWORD SendASPI32Command(LPSRB request)
{
    if (!request)
        return SS_INVALID_SRB;
    // Every request begins with the same header fields, so the command byte can be read before the
    // real type is known. The block must be of the type that command implies.
    auto* header = static_cast<SRB_Header*>(request);
    switch (header->SRB_Cmd) {
    case SC_EXEC_SCSI_CMD:
        return aspi::Execute(static_cast<SRB_ExecSCSICmd*>(request));
    case SC_ABORT_SRB:
        return aspi::Abort(static_cast<SRB_Abort*>(request));
    case SC_HA_INQUIRY: {
        auto* inquiry = static_cast<SRB_HAInquiry*>(request);
        aspi::Table& t = aspi::State();
        std::lock_guard guard(t.lock);
        int count = aspi::AdapterCountLocked(t);
        // With no adapters at all, the inquiry still completes and reports a count of 0.
        if (inquiry->SRB_HaId >= count && count > 0) {
            inquiry->SRB_Status = SS_INVALID_HA;
            return SS_INVALID_HA;
        }
        inquiry->HA_Count = BYTE(count);
        inquiry->HA_SCSI_ID = 7;
        // Exactly 16 characters, padded with spaces; the field has no terminator.
        std::memcpy(inquiry->HA_ManagerId, "ASPI for LINUX  ", 16);
        std::memcpy(inquiry->HA_Identifier, "SCSI generic    ", 16);
        std::memset(inquiry->HA_Unique, 0, sizeof inquiry->HA_Unique);
        inquiry->SRB_Status = SS_COMP;
        return SS_COMP;
    }
    case SC_GET_DEV_TYPE: {
        auto* query = static_cast<SRB_GDEVBlock*>(request);
        aspi::Table& t = aspi::State();
        std::unique_lock guard(t.lock);
        BYTE status = SS_NO_DEVICE;
        auto target = aspi::FindLocked(t, query->SRB_HaId, query->SRB_Target, query->SRB_Lun, &status);
        // Released before the device is asked, so a slow device does not block other requests.
        guard.unlock();
        if (!target) {
            query->SRB_Status = status;
            return status;
        }
        const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
        uint8_t answer[36] = {};
        scsi::Outcome o = target->Execute(cdb, scsi::Direction::In, answer);
        // The low five bits of the first INQUIRY byte are the device type; an answer of 0x05 gives
        // 5, a CD drive. The answer's delay is not applied to this request.
        query->SRB_DeviceType = answer[0] & 0x1F;
        query->SRB_Status = o.transportError == 0 && o.status == scsi::kStatusGood ? SS_COMP : SS_ERR;
        return query->SRB_Status;
    }
    default:
        header->SRB_Status = SS_INVALID_CMD;
        return SS_INVALID_CMD;
    }
}
