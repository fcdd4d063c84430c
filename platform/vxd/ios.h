// The I/O supervisor as the drivers see it: driver registration, asynchronous events (AEP), device
// control blocks (DCB) with call-down chains and per-DCB IOP queues, I/O packets (IOP) holding the
// I/O request (IOR) and, for SCSI pass-through, a SCSI request block (SRB), and the service-provider
// functions (ISP) of the linkage block.
//
// Records that travel as 32-bit addresses (IOP blocks, the SRB inside them, data and sense buffers)
// live in the linear address space (linear_memory.h); DCBs, DDBs and event packets are objects of the
// supervisor handed to drivers by pointer.
//
// All driver code runs under one lock, the supervisor's "ring 0": entries from applications and
// tests take it, and a synchronous internal request gives it up while it waits, so that completions
// (run as deferred calls, see RunDeferred) and other threads' requests go on meanwhile.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vxd {

// --- SCSI request block (64 bytes) ---
constexpr BYTE SRB_FUNC_EXECUTE_IO = 0;
constexpr DWORD SRB_FLAGS_DISABLE_DISCONNECT = 0x04;
constexpr DWORD SRB_FLAGS_DISABLE_AUTOSENSE = 0x20;
constexpr DWORD SRB_FLAGS_DATA_IN = 0x40;
constexpr DWORD SRB_FLAGS_DATA_OUT = 0x80;
constexpr BYTE SRB_STATUS_SUCCESS = 0x01;
constexpr BYTE SRB_STATUS_ERROR = 0x04;
constexpr BYTE SRB_STATUS_DATA_OVERRUN = 0x12;
constexpr BYTE SRB_STATUS_AUTOSENSE_VALID = 0x80;

struct Srb {
    BYTE length;
    BYTE function;
    BYTE status;
    BYTE scsiStatus;
    BYTE pathId;
    BYTE targetId;
    BYTE lun;
    BYTE cdbLength;
    BYTE senseLength;
    BYTE reserved1[3];
    DWORD flags;
    DWORD transferLength;
    DWORD timeout;
    DWORD dataBuffer;    // linear
    DWORD senseBuffer;   // linear
    BYTE cdb[16];
    BYTE reserved2[16];
};
static_assert(sizeof(Srb) == 64);

// --- I/O request ---
constexpr WORD IOR_SCSI_PASS_THROUGH = 15;
constexpr WORD IOR_FUNCTION_LAST = 46;
constexpr WORD IORS_SUCCESS = 0;
constexpr WORD IORS_INVALID_COMMAND = 22;
constexpr DWORD IORF_CHAR_COMMAND = 0x0002;
constexpr DWORD IORF_BYTE_COUNT = 0x0200;
constexpr DWORD IORF_SRB_VALID = 0x8000;

struct Ior {
    WORD function;
    WORD status;
    DWORD flags;
    DWORD buffer;          // linear
    DWORD transferCount;
    DWORD srb;             // linear address of the SRB
    DWORD dcb;             // handle of the DCB the request names
    DWORD physicalDcb;     // handle of its physical DCB
    WORD unit;
    WORD reserved;
    DWORD sgdList;         // linear address of the scatter/gather list
    DWORD privateClient;   // the client's own word
};
// Room the IOR takes in an IOP, behind the supervisor's header and the DCB's expansion area.
constexpr DWORD kIopHeaderSize = 100;
constexpr DWORD kIorAreaSize = 88;
static_assert(sizeof(Ior) <= kIorAreaSize);

class Dcb;
struct Ddb;

// An I/O packet: a block of linear memory holding the IOR at its offset, and the supervisor's own
// header (call-back stack, current call-down level) kept beside it.
struct Iop {
    DWORD address = 0;                 // linear address of the block
    DWORD size = 0;
    DWORD iorOffset = 0;
    std::unique_ptr<uint8_t[]> block;
    std::vector<std::function<void(Iop&)>> callbacks;
    size_t level = 0;                  // call-down entry now serving the IOP
    Dcb* target = nullptr;             // the physical DCB it was sent to
    bool done = false;

    Ior& ior() { return *reinterpret_cast<Ior*>(block.get() + iorOffset); }
};

// --- device control block ---
constexpr DWORD DCB_DEV_UNCERTAIN_MEDIA = 0x20000;

using CallDownRoutine = void (*)(Iop& iop);

struct CallDownEntry {
    CallDownRoutine routine;
    void* refData;
    DWORD expansion;
    DWORD flags;
    BYTE loadGroup;
};

class Dcb {
public:
    DWORD handle = 0;
    Dcb* physical = nullptr;   // self for a physical DCB
    BYTE busNumber = 0;
    BYTE targetId = 0;
    BYTE lun = 0;
    WORD unit = 0;
    DWORD srbExtensionSize = 0;
    DWORD expansionLength = 0;
    DWORD maxSgElements = 1;
    DWORD maxTransferLength = 0;
    DWORD blockSize = 512;
    DWORD demandFlags = 0;
    char portName[8] = {};
    BYTE inquiryFlags[4] = {};
    char vendor[8] = {};
    char product[16] = {};
    char revision[4] = {};
    DWORD devnode = 0;
    std::vector<CallDownEntry> chain;   // the top (first called) entry first
    std::deque<Iop*> queue;
};

// Driver descriptor block of an adapter: the supervisor's header and the port driver's own fields.
struct Ddb {
    DWORD numBuses = 0;
    DWORD devnode = 0;
    DWORD address = 0;   // linear address of the port driver's fields
    std::unique_ptr<uint8_t[]> storage;
    DWORD portSize = 0;
    void* port() { return storage.get(); }
};

// --- asynchronous events ---
constexpr WORD AEP_INITIALIZE = 0;
constexpr WORD AEP_BOOT_COMPLETE = 2;
constexpr WORD AEP_CONFIG_DCB = 3;
constexpr WORD AEP_UNCONFIG_DCB = 4;
constexpr WORD AEP_IOP_TIMEOUT = 5;
constexpr WORD AEP_DEVICE_INQUIRY = 6;
constexpr WORD AEP_UNINITIALIZE = 15;
constexpr WORD AEP_SUCCESS = 0;
constexpr WORD AEP_NO_INQ_DATA = 1;
constexpr WORD AEP_FAILURE = 0xFFFF;

struct AepPacket {
    WORD func = 0;
    WORD result = 0;
    Ddb* ddb = nullptr;
    BYTE loadGroup = 0;
    Dcb* dcb = nullptr;
    DWORD devnode = 0;
    BYTE highLun = 0;
    BYTE highTarget = 0;
};

// --- service provider ---
constexpr WORD ISP_CREATE_DDB = 0;
constexpr WORD ISP_CREATE_IOP = 2;
constexpr WORD ISP_DEALLOC_MEM = 4;
constexpr WORD ISP_INSERT_CALLDOWN = 5;
constexpr WORD ISP_GET_DCB = 7;

struct IspPacket {
    WORD func = 0;
    WORD result = 0;                  // 0 success
    DWORD size = 0;                   // create DDB, create IOP
    DWORD delta = 0;                  // create IOP: offset of the IOR
    WORD flags = 0;                   // create IOP
    DWORD address = 0;                // dealloc: the block start
    BYTE drive = 0;                   // get DCB: 0 = A:
    CallDownRoutine routine = nullptr; // insert call-down
    void* refData = nullptr;
    DWORD expansion = 0;
    DWORD calldownFlags = 0;
    BYTE loadGroup = 0;
    Dcb* dcb = nullptr;               // in: insert call-down; out: get DCB
    Ddb* ddb = nullptr;               // out: create DDB
    Iop* iop = nullptr;               // out: create IOP
};

// The routines the supervisor fills in at registration.
struct Ilb {
    void (*serviceProvider)(IspPacket& packet) = nullptr;
    void (*internalCriteria)(Iop& iop) = nullptr;
    // Sends the IOP down the DCB's chain and returns when it has completed.
    void (*internalRequest)(Iop& iop, Dcb& dcb) = nullptr;
    void (*enqueue)(Iop& iop) = nullptr;
    Iop* (*dequeue)(Dcb& dcb) = nullptr;
    // Pops the IOP's top call-back entry and calls it.
    void (*complete)(Iop& iop) = nullptr;
};

// --- registration ---
constexpr WORD DRP_REMAIN_RESIDENT = 1;
constexpr WORD DRP_MINIMIZE = 2;
constexpr WORD DRP_FAIL = 0x10;

struct Drp {
    char eyeCatcher[8];
    DWORD loadGroup;
    void (*aep)(AepPacket& packet);
    Ilb* ilb;
    char name[16];
    BYTE revision;
    DWORD featureCode;
    WORD interfaceRequirements;
    BYTE busType;
    WORD result;
};

void IOS_Register(Drp& drp);
// The IOP whose block starts at `address`, or null.
Iop* IopAt(DWORD address);

// Configuration manager and NT kernel services the port driver asks about devnodes.
DWORD _CONFIGMG_Get_Parent(DWORD* parent, DWORD devnode, DWORD flags);   // 0 success
constexpr DWORD CR_SUCCESS = 0;
constexpr DWORD CR_NO_SUCH_DEVNODE = 0x0D;
DWORD NtKernPhysicalDeviceObjectToDevNode(DWORD pdo);

// --- the supervisor's side, for the environment and tests ---

// Holds "ring 0" for the current scope (recursive for the same thread).
class Ring0 {
public:
    Ring0();
    ~Ring0();
    Ring0(const Ring0&) = delete;
    Ring0& operator=(const Ring0&) = delete;
};

// Queues a call made later at event time (a completion of the USB storage, say).
void ScheduleDeferred(std::function<void()> call);
// Runs queued deferred calls under ring 0; returns how many ran (`limit` at most).
int RunDeferred(int limit = 1 << 30);

namespace test {

// A reader's LUNs become DCBs with these drive letters (0 for a LUN without a letter).
struct AdapterSetup {
    DWORD devnode = 0;                 // the adapter's devnode (a child of the USB device's)
    std::vector<char> letters;         // per LUN
};
// Announces an adapter to the port driver named `portName` (its registration name) the way the
// supervisor does at start: initialise, then per LUN device inquiry and DCB configuration (sent to every
// registered driver), then boot complete. Returns the result of the first failing event, 0 when all
// succeeded.
WORD AnnounceAdapter(const char* portName, const AdapterSetup& setup);
// Takes the adapter's DCBs away again (unconfigure each, then uninitialise).
void RemoveAdapter(const char* portName, DWORD devnode);
// The physical DCB of a drive letter, or null.
Dcb* DcbOfDrive(char letter);
// Makes the next ISP request of `func` fail.
void FailNextIsp(WORD func);
// Sends an IOP down a DCB without waiting, as the supervisor's own disk I/O does; `onDone` runs at
// completion.
void SendAsync(Iop& iop, Dcb& dcb, std::function<void(Iop&)> onDone);
// Stops (or resumes) waiting requests from running deferred calls themselves; held calls run only
// through RunDeferred.
void HoldDeferred(bool hold);
int PendingDeferred();
// Live IOPs (created and not yet freed).
int LiveIops();
// The event codes each driver has seen, by registration name.
std::vector<WORD> EventsSeenBy(const char* name);
// Devnode tree and the physical device objects of the USB storage behind them.
void AddDevnode(DWORD devnode, DWORD parent);
void AddPhysicalDeviceObject(DWORD pdo, DWORD devnode);
// Forgets all drivers, adapters, DCBs and drive letters.
void Reset();

}  // namespace test
}  // namespace vxd
