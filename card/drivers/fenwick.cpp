/*
 * Carries SCSI commands from the I/O supervisor to the USB mass-storage driver. Fenwick_Control
 * binds that driver's functions and registers Fenwick_Aep, whose events create an adapter and put
 * Fenwick_Calldown into the call chain of each configured DCB. Fenwick_Calldown queues an IOP,
 * StartAdapterRequest turns it into the adapter's request block, and UsbRequestCompletion sets the
 * SRB status, after a REQUEST SENSE if needed. CompleteIop then returns the IOP and starts the
 * next one. An adapter has a single request block, so its busy flag must be held from taking an
 * IOP until completing it.
 */
#include "card/drivers/fenwick.h"

#include "little_endian.h"
#include "platform/vxd/linear_memory.h"
#include "platform/vxd/usb_mass_storage.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace fenwick {
namespace {

using namespace vxd;

constexpr DWORD kLoadGroup = 0x80000;
constexpr DWORD kAdapterBusy = 1;
// Set while the request block carries a REQUEST SENSE, so that the completion knows which command
// has ended.
constexpr DWORD kAdapterSenseRunning = 2;
constexpr BYTE kOpReadCd = 0xBE;
constexpr BYTE kOpRequestSense = 0x03;
constexpr BYTE kOpInquiry = 0x12;
constexpr DWORD kInquiryLength = 36;
constexpr DWORD kInquiryTransfer = 96;
// Room for the IOP, IOR, SRB and 96 data bytes in one block; AepDeviceInquiry checks the sum at
// compile time.
constexpr DWORD kInquiryIopSize = 348;
constexpr DWORD kInquiryIorOffset = 100;
constexpr DWORD kIorFlags = 0xC708;
constexpr DWORD kCalldownFlags = 0x400001;
constexpr DWORD kMaxCarriedCdb = 12;
constexpr DWORD kSenseBlockSize = 512;

// The port driver's fields of an adapter record, behind the supervisor's DDB header. The LUN table
// (one DCB per LUN 0 .. highLun) follows the fixed fields.
struct Adapter {
    DWORD device;
    DWORD flags;
    // Kept in the adapter because the USB driver is given its address and the command outlives the
    // function that starts it.
    BYTE senseCdb[6];
    BYTE senseCdbRest[7];
    // Must stay embedded here: AdapterOfRequest finds the adapter by subtracting this field's
    // offset from the block's address.
    uint8_t request[kUrbSize];
    BYTE highLun;
    Ddb* next;
    Ddb* self;

    // Valid only because AepInitialize asks for sizeof(Adapter) plus highLun + 1 pointers; highLun
    // 0 still gives one slot.
    Dcb** Luns() { return reinterpret_cast<Dcb**>(reinterpret_cast<uint8_t*>(this) + sizeof(Adapter)); }
};

using GetNextPdoFn = DWORD (*)(DWORD*);
using GetMaxLunFn = DWORD (*)(DWORD);
using RegisterCompletionFn = void (*)(DWORD, UsbCompletion);
using StartRequestFn = void (*)(uint8_t*);

GetNextPdoFn SDMAS_GetNextPDO;
GetMaxLunFn SDMAS_GetMaxLun;
RegisterCompletionFn SDMAS_RegisterCompletionHandler;
StartRequestFn SDMAS_StartRequest;

// The supervisor gets its address through g_drp, and the queueing, completion and service calls
// below go through it.
Ilb g_ilb;
Drp g_drp = {{'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'},
             kLoadGroup,
             Fenwick_Aep,
             &g_ilb,
             {'S', 'D', 'U', 'S', 'B', 'P', 'O', 'R', 'T', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
             1,
             0x40,
             0x00FF,
             1,
             0};
// Head of the adapter list, linked through Adapter::next in order of initialisation.
Ddb* g_adapters = nullptr;

const DeviceDescriptor kDescriptor = {{'F', 'E', 'N', 'W', 'I', 'C', 'K', ' '}, 1, 0, 0x40A, UNDEFINED_DEVICE_ID,
                                      UNDEFINED_INIT_ORDER, Fenwick_Control, nullptr};

Adapter& AdapterOf(Ddb& ddb)
{
    return *static_cast<Adapter*>(ddb.port());
}

Adapter& AdapterOfRequest(uint8_t* request)
{
    return *reinterpret_cast<Adapter*>(request - offsetof(Adapter, request));
}

// The IOR holds the SRB as a 32-bit address, which has to be resolved to a pointer; callers check
// the result for null.
Srb* SrbOf(Iop& iop)
{
    return reinterpret_cast<Srb*>(Resolve(iop.ior().srb, sizeof(Srb)));
}

// Looks up one export by name and leaves fn unchanged on failure.
template <typename Fn>
bool Bind(DWORD module, const char* name, Fn& fn)
{
    void* proc = nullptr;
    if (_PELDR_GetProcAddress(module, name, &proc) != 0 || !proc)
        return false;
    fn = reinterpret_cast<Fn>(proc);
    return true;
}

bool Fenwick_DynamicInit()
{
    g_adapters = nullptr;
    DWORD module = 0;
    if (_PELDR_GetModuleHandle(kUsbStorageModule, &module) != 0)
        return false;
    // All four functions are bound before registering, since the events that registration opens
    // the way for call them without a null check.
    if (!Bind(module, "SDMAS_GetNextPDO", SDMAS_GetNextPDO) ||
        !Bind(module, "SDMAS_RegisterCompletionHandler", SDMAS_RegisterCompletionHandler) ||
        !Bind(module, "SDMAS_StartRequest", SDMAS_StartRequest) || !Bind(module, "SDMAS_GetMaxLun", SDMAS_GetMaxLun))
        return false;
    IOS_Register(g_drp);
    return true;
}

// The next queued IOP of the adapter: the given DCB's first, else the other DCBs' in LUN order.
Iop* TakeNext(Adapter& a, Dcb* preferred)
{
    if (preferred)
        if (Iop* iop = g_ilb.dequeue(*preferred))
            return iop;
    for (unsigned lun = 0; lun <= a.highLun; ++lun)
        if (Dcb* dcb = a.Luns()[lun])
            if (Iop* iop = g_ilb.dequeue(*dcb))
                return iop;
    return nullptr;
}

// Declared early because it and CompleteIop call each other: a rejected IOP is completed at once,
// and completing one starts the next.
void StartAdapterRequest(Adapter& a, Iop& iop);

void CompleteIop(Adapter& a, Iop& iop)
{
    Dcb* dcb = iop.target;   // the IOP may be gone once its owner has seen it complete
    // The busy flag is still set during this call, so an IOP sent down from within it is only
    // queued; TakeNext below then finds it.
    g_ilb.complete(iop);
    a.flags &= ~kAdapterBusy;
    if (Iop* next = TakeNext(a, dcb)) {
        a.flags |= kAdapterBusy;
        StartAdapterRequest(a, *next);
    }
}

// For READ CD the length is taken from the IOR instead of the SRB. A transfer count of 4 that is
// not in bytes, with a block size of 2048, gives 8192. The block size is read from the request, so
// it must be stored there first.
void FixReadCdLength(Iop& iop, const Srb& srb, uint8_t* request)
{
    if (srb.cdb[0] != kOpReadCd)
        return;
    Ior& ior = iop.ior();
    uint64_t length = ior.transferCount;
    if (!(ior.flags & IORF_BYTE_COUNT))
        length *= le::Load32(request + kUrbBlockSize);
    le::Store32(request + kUrbLength, DWORD(length));
}

void StartAdapterRequest(Adapter& a, Iop& iop)
{
    Ior& ior = iop.ior();
    Srb* srb = SrbOf(iop);
    // A request that fails these tests never reaches the USB driver; CompleteIop reports it and
    // moves the queue on. The null test has to stand before the read of cdbLength.
    if (!(ior.flags & IORF_SRB_VALID) || ior.function > IOR_FUNCTION_LAST || !srb || srb->cdbLength > kMaxCarriedCdb) {
        ior.status = IORS_INVALID_COMMAND;
        CompleteIop(a, iop);
        return;
    }
    srb->dataBuffer = ior.buffer;
    uint8_t* r = a.request;
    le::Store32(r + kUrbDevice, a.device);
    le::Store32(r + kUrbIop, iop.address);
    // The command block is passed by address, not copied, so the SRB has to stay in place until
    // the completion.
    le::Store32(r + kUrbCdb, ior.srb + offsetof(Srb, cdb));
    r[kUrbCdbLength] = srb->cdbLength;
    le::Store32(r + kUrbBuffer, ior.buffer);
    le::Store32(r + kUrbLength, srb->transferLength);
    r[kUrbLun] = srb->lun;
    le::Store32(r + kUrbStatus, kUrbStatusPending);
    le::Store32(r + kUrbBlockSize, iop.target ? iop.target->blockSize : kSenseBlockSize);
    // The request's flags combine the character-command bit from the IOR with one direction from
    // the SRB; data-in wins if both are set, and neither bit is set for a command without data.
    DWORD flags = (ior.flags & IORF_CHAR_COMMAND) ? kUrbFlagCharCommand : 0;
    if (srb->flags & SRB_FLAGS_DATA_IN)
        flags |= kUrbFlagDataIn;
    else if (srb->flags & SRB_FLAGS_DATA_OUT)
        flags |= kUrbFlagDataOut;
    le::Store32(r + kUrbFlags, flags);
    // Has to come after the length and block size stores, as it reads the one and replaces the
    // other.
    FixReadCdLength(iop, *srb, r);
    SDMAS_StartRequest(r);
}

// Starts the automatic REQUEST SENSE of a command that ended in CHECK CONDITION; false when the SRB
// asks for none.
bool StartAutoSense(Adapter& a, Iop& iop, Srb& srb)
{
    if ((srb.flags & SRB_FLAGS_DISABLE_AUTOSENSE) || srb.senseBuffer == 0 || srb.senseLength == 0)
        return false;
    // Set before the request starts, so that its completion is taken for the sense command
    // whenever it arrives.
    a.flags |= kAdapterSenseRunning;
    const BYTE cdb[6] = {kOpRequestSense, 0, 0, 0, srb.senseLength, 0};
    std::memcpy(a.senseCdb, cdb, sizeof cdb);
    std::memset(a.senseCdbRest, 0, sizeof a.senseCdbRest);
    uint8_t* r = a.request;
    le::Store32(r + kUrbDevice, a.device);
    // The same IOP is named again, which lets the completion find the failed command's SRB. The
    // block is free for reuse because that command has already ended.
    le::Store32(r + kUrbIop, iop.address);
    le::Store32(r + kUrbCdb, a.self->address + DWORD(offsetof(Adapter, senseCdb)));
    r[kUrbCdbLength] = sizeof cdb;
    le::Store32(r + kUrbBuffer, srb.senseBuffer);
    le::Store32(r + kUrbLength, srb.senseLength);
    le::Store32(r + kUrbFlags, kUrbFlagDataIn);
    le::Store32(r + kUrbStatus, kUrbStatusPending);
    le::Store32(r + kUrbBlockSize, kSenseBlockSize);
    r[kUrbLun] = srb.lun;
    SDMAS_StartRequest(r);
    return true;
}

// Finds the USB device whose devnode is the parent of the event's devnode, creates a DDB with room
// for its LUN table and links it into g_adapters. Each failure return comes before the list is
// touched.
void AepInitialize(AepPacket& p)
{
    DWORD parent = 0;
    if (_CONFIGMG_Get_Parent(&parent, p.devnode, 0) != CR_SUCCESS) {
        p.result = AEP_FAILURE;
        return;
    }
    DWORD device = 0;
    // Walks the USB driver's devices; SDMAS_GetNextPDO updates device on the way, and a zero
    // result means no device matched.
    for (;;) {
        DWORD pdo = SDMAS_GetNextPDO(&device);
        if (pdo == 0) {
            p.result = AEP_FAILURE;
            return;
        }
        if (NtKernPhysicalDeviceObjectToDevNode(pdo) == parent)
            break;
    }
    DWORD highLun = SDMAS_GetMaxLun(device);
    // The highest LUN is kept in a byte, so a larger value, including an error code above 0xFF,
    // fails the event.
    if (highLun > 0xFF) {
        p.result = AEP_FAILURE;
        return;
    }
    p.highLun = BYTE(highLun);
    p.highTarget = 0;

    IspPacket create;
    create.func = ISP_CREATE_DDB;
    create.size = DWORD(sizeof(Adapter) + (highLun + 1) * sizeof(Dcb*));
    g_ilb.serviceProvider(create);
    if (create.result != 0 || !create.ddb) {
        p.result = AEP_FAILURE;
        return;
    }
    Ddb* ddb = create.ddb;
    ddb->numBuses = 1;
    ddb->devnode = p.devnode;
    // Constructed in place in the port area of the DDB, so the supervisor's allocation holds the
    // adapter.
    Adapter* a = new (ddb->port()) Adapter{};
    a->device = device;
    a->flags = 0;
    a->highLun = BYTE(highLun);
    a->next = nullptr;
    a->self = ddb;
    for (unsigned lun = 0; lun <= highLun; ++lun)
        a->Luns()[lun] = nullptr;
    Ddb** tail = &g_adapters;
    while (*tail)
        tail = &AdapterOf(**tail).next;
    *tail = ddb;
    p.ddb = ddb;
    // Registered last, when the adapter is filled in and linked.
    SDMAS_RegisterCompletionHandler(device, UsbRequestCompletion);
}

// Empties the slots that hold this DCB, so that TakeNext no longer reads its queue by way of the
// table. A null argument is ignored.
void RemoveFromLunTable(Ddb* ddb, Dcb* dcb)
{
    if (!ddb || !dcb)
        return;
    Adapter& a = AdapterOf(*ddb);
    for (unsigned lun = 0; lun <= a.highLun; ++lun)
        if (a.Luns()[lun] == dcb)
            a.Luns()[lun] = nullptr;
}

void AepConfigDcb(AepPacket& p)
{
    Dcb* dcb = p.dcb;
    if (!dcb || !p.ddb)
        return;
    dcb->maxSgElements = 17;
    dcb->maxTransferLength = 0x10000;
    std::memcpy(dcb->portName, "FENWICK ", 8);
    dcb->demandFlags |= DCB_DEV_UNCERTAIN_MEDIA;
    IspPacket insert;
    insert.func = ISP_INSERT_CALLDOWN;
    insert.dcb = dcb;
    insert.routine = Fenwick_Calldown;
    // Comes back as refData of the chain entry, from which Fenwick_Calldown finds the adapter.
    insert.refData = p.ddb;
    insert.expansion = 0;
    insert.calldownFlags = kCalldownFlags;
    insert.loadGroup = p.loadGroup;
    g_ilb.serviceProvider(insert);
    Adapter& a = AdapterOf(*p.ddb);
    // Only an empty slot within the table is filled; a slot already taken keeps its DCB.
    if (dcb->lun <= a.highLun && a.Luns()[dcb->lun] == nullptr)
        a.Luns()[dcb->lun] = dcb;
}

// Sends an INQUIRY through the supervisor's internal request path and copies the identity strings
// into the DCB. The DCB leaves the LUN table first and gets back in through AepConfigDcb.
void AepDeviceInquiry(AepPacket& p)
{
    Dcb* dcb = p.dcb;
    if (!dcb) {
        p.result = AEP_NO_INQ_DATA;
        return;
    }
    RemoveFromLunTable(p.ddb, dcb);
    IspPacket create;
    create.func = ISP_CREATE_IOP;
    create.size = kInquiryIopSize;
    create.delta = kInquiryIorOffset;
    create.flags = 2;
    g_ilb.serviceProvider(create);
    if (create.result != 0 || !create.iop) {
        p.result = AEP_NO_INQ_DATA;
        return;
    }
    Iop& iop = *create.iop;
    constexpr DWORD kSrbOffset = kInquiryIorOffset + kIorAreaSize;
    constexpr DWORD kDataOffset = kSrbOffset + sizeof(Srb);
    static_assert(kDataOffset + kInquiryTransfer == kInquiryIopSize);
    auto* srb = new (iop.block.get() + kSrbOffset) Srb{};
    srb->length = sizeof(Srb);
    srb->function = SRB_FUNC_EXECUTE_IO;
    srb->pathId = dcb->busNumber;
    srb->targetId = dcb->targetId;
    srb->lun = dcb->lun;
    // The LUN goes into the top three bits of byte 1, so LUN 1 gives 0x20.
    const BYTE cdb[6] = {kOpInquiry, BYTE(dcb->lun << 5), 0, 0, kInquiryLength, 0};
    std::memcpy(srb->cdb, cdb, sizeof cdb);
    srb->cdbLength = sizeof cdb;
    // Without autosense a failed INQUIRY ends directly, with no second command on the wire.
    srb->flags = SRB_FLAGS_DATA_IN | SRB_FLAGS_DISABLE_AUTOSENSE;
    srb->transferLength = kInquiryTransfer;
    srb->timeout = 30;
    srb->dataBuffer = iop.address + kDataOffset;
    Ior& ior = iop.ior();
    ior.function = IOR_SCSI_PASS_THROUGH;
    ior.flags = kIorFlags;
    ior.transferCount = kInquiryTransfer;
    ior.buffer = iop.address + kDataOffset;
    ior.srb = iop.address + kSrbOffset;
    ior.dcb = dcb->handle;
    ior.physicalDcb = dcb->physical ? dcb->physical->handle : dcb->handle;
    ior.unit = dcb->unit;
    g_ilb.internalCriteria(iop);
    g_ilb.internalRequest(iop, *dcb);
    // The mask drops the two top flag bits, such as autosense valid, and keeps the status code. An
    // overrun counts as success because the command asks for 36 bytes while the transfer is set to
    // 96, so a length mismatch is to be expected.
    BYTE status = srb->status & 0x3F;
    if (ior.status == IORS_SUCCESS && (status == SRB_STATUS_SUCCESS || status == SRB_STATUS_DATA_OVERRUN)) {
        const uint8_t* answer = iop.block.get() + kDataOffset;
        // The copies end at byte 35, the last one the command asked for.
        std::memcpy(dcb->inquiryFlags, answer, 4);
        std::memcpy(dcb->vendor, answer + 8, 8);
        std::memcpy(dcb->product, answer + 16, 16);
        std::memcpy(dcb->revision, answer + 32, 4);
    } else {
        p.result = AEP_NO_INQ_DATA;
    }
    // Reached on success and failure alike; srb, ior and the answer all lie in this block and must
    // not be used afterwards.
    IspPacket dealloc;
    dealloc.func = ISP_DEALLOC_MEM;
    dealloc.address = iop.address;
    g_ilb.serviceProvider(dealloc);
}

void Unlink(Ddb* ddb)
{
    // Following the address of each link lets the first entry be removed like the others; a DDB
    // that is not in the list changes nothing.
    for (Ddb** link = &g_adapters; *link; link = &AdapterOf(**link).next) {
        if (*link == ddb) {
            *link = AdapterOf(*ddb).next;
            return;
        }
    }
}

// Decides the boot-complete event: with no DCB in any LUN table, the driver answers failure.
bool AnyAdapterHoldsDcb()
{
    for (Ddb* ddb = g_adapters; ddb; ddb = AdapterOf(*ddb).next) {
        Adapter& a = AdapterOf(*ddb);
        for (unsigned lun = 0; lun <= a.highLun; ++lun)
            if (a.Luns()[lun])
                return true;
    }
    return false;
}

}  // namespace

DWORD Fenwick_Control(DWORD message, void*)
{
    switch (message) {
    case SYS_DYNAMIC_DEVICE_INIT:
        return Fenwick_DynamicInit() ? VXD_SUCCESS : VXD_FAILURE;
    case SYS_DYNAMIC_DEVICE_EXIT:
        return VXD_SUCCESS;
    default:
        return VXD_SUCCESS;
    }
}

void Fenwick_Aep(AepPacket& p)
{
    // Success is the default, so the handlers write a result only when something goes wrong.
    p.result = AEP_SUCCESS;
    switch (p.func) {
    case AEP_INITIALIZE:
        AepInitialize(p);
        break;
    case AEP_BOOT_COMPLETE:
        if (!AnyAdapterHoldsDcb())
            p.result = AEP_FAILURE;
        break;
    case AEP_CONFIG_DCB:
        AepConfigDcb(p);
        break;
    case AEP_UNCONFIG_DCB:
        RemoveFromLunTable(p.ddb, p.dcb);
        break;
    case AEP_IOP_TIMEOUT:
        break;
    case AEP_DEVICE_INQUIRY:
        AepDeviceInquiry(p);
        break;
    case AEP_UNINITIALIZE:
        Unlink(p.ddb);
        break;
    default:
        p.result = AEP_FAILURE;
    }
}

void Fenwick_Calldown(Iop& iop)
{
    Dcb* dcb = iop.target;
    // The IOP's level picks this driver's entry in the DCB's chain; the bound check keeps a level
    // past the end from reading beyond it.
    Ddb* ddb = dcb && iop.level < dcb->chain.size() ? static_cast<Ddb*>(dcb->chain[iop.level].refData) : nullptr;
    if (!ddb) {
        iop.ior().status = IORS_INVALID_COMMAND;
        g_ilb.complete(iop);
        return;
    }
    Adapter& a = AdapterOf(*ddb);
    // Queued before the busy test, so that on a busy adapter the running request's completion
    // picks it up.
    g_ilb.enqueue(iop);
    if (a.flags & kAdapterBusy)
        return;
    a.flags |= kAdapterBusy;
    // What starts is the head of the queue as the supervisor orders it, which need not be the IOP
    // just added.
    if (Iop* next = TakeNext(a, dcb))
        StartAdapterRequest(a, *next);
    else
        a.flags &= ~kAdapterBusy;
}

// Called by the USB driver at the end of each request. It either completes the IOP or, after a
// CHECK CONDITION, reuses the block for a REQUEST SENSE and completes the IOP on the second call.
void UsbRequestCompletion(uint8_t* request)
{
    Adapter& a = AdapterOfRequest(request);
    Iop* iop = IopAt(le::Load32(request + kUrbIop));
    Srb* srb = iop ? SrbOf(*iop) : nullptr;
    if (!iop || !srb)
        return;
    DWORD status = le::Load32(request + kUrbStatus);
    // This status belongs to the REQUEST SENSE. The original command has failed in either case, so
    // only the autosense-valid bit depends on it.
    if (a.flags & kAdapterSenseRunning) {
        // A short answer to REQUEST SENSE still carries valid sense data.
        srb->status = status == kUrbStatusGood || status == kUrbStatusLengthMismatch
                          ? SRB_STATUS_ERROR | SRB_STATUS_AUTOSENSE_VALID
                          : SRB_STATUS_ERROR;
        // Cleared before CompleteIop, which may start the next command at once; its completion
        // would otherwise be taken for sense data.
        a.flags &= ~kAdapterSenseRunning;
        CompleteIop(a, *iop);
        return;
    }
    switch (status) {
    case kUrbStatusGood:
        srb->status = SRB_STATUS_SUCCESS;
        break;
    case kUrbStatusLengthMismatch:
        srb->status = SRB_STATUS_DATA_OVERRUN;
        break;
    case kUrbStatusCheckCondition:
        // The IOP stays open and the adapter busy until the sense command ends.
        if (StartAutoSense(a, *iop, *srb))
            return;
        srb->status = SRB_STATUS_ERROR;
        break;
    default:
        srb->status = SRB_STATUS_ERROR;
    }
    CompleteIop(a, *iop);
}

const DeviceDescriptor* Descriptor()
{
    return &kDescriptor;
}

}  // namespace fenwick
