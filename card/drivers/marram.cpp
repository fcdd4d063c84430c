#include "card/drivers/marram.h"

#include "little_endian.h"
#include "platform/vxd/linear_memory.h"

#include <cstring>
#include <new>
#include <optional>

namespace marram {
namespace {

using namespace vxd;

constexpr DWORD kLoadGroup = 0x100;
constexpr DWORD kSrbTrailer = 16;   // back pointer to the IOP and a zero word behind the SRB
constexpr DWORD kIorFlags = 0xC708;
constexpr WORD kCreateIopFlags = 2;

Ilb g_ilb;
Drp g_drp = {{'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'}, kLoadGroup, Marram_Aep, &g_ilb, "MARRAM", 1, 0, 0, 0, 0};

const DeviceDescriptor kDescriptor = {{'M', 'A', 'R', 'R', 'A', 'M', ' ', ' '}, 1, 0, 0x400, UNDEFINED_DEVICE_ID,
                                      UNDEFINED_INIT_ORDER, Marram_Control, nullptr};

// A page lock of [address, address + length), with the global address of its first byte.
class PageLock {
public:
    PageLock(DWORD address, DWORD length)
    {
        if (uint64_t(address) + length > 0xFFFFFFFFu)
            return;
        first_ = address >> kPageShift;
        pages_ = ((address + length) >> kPageShift) - first_ + 1;
        DWORD global = LinPageLock(first_, pages_, PAGEMAPGLOBAL);
        if (global != 0) {
            global_ = global;
            address_ = (global << kPageShift) + (address & (kPageSize - 1));
        }
    }
    ~PageLock()
    {
        if (global_)
            LinPageUnlock(global_, pages_, PAGEMAPGLOBAL);
    }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;
    bool locked() const { return global_ != 0; }
    DWORD address() const { return address_; }

private:
    DWORD first_ = 0;
    DWORD pages_ = 0;
    DWORD global_ = 0;
    DWORD address_ = 0;
};

DWORD SrbFlags(const uint8_t* request)
{
    if (le::Load32(request + kDataBuffer) == 0 || le::Load32(request + kTransferLength) == 0)
        return SRB_FLAGS_DISABLE_DISCONNECT;
    BYTE dataIn = request[kDataIn];
    if (dataIn & 1)
        return SRB_FLAGS_DISABLE_DISCONNECT | SRB_FLAGS_DATA_IN;
    if (dataIn == 0)
        return SRB_FLAGS_DISABLE_DISCONNECT | SRB_FLAGS_DATA_OUT;
    return SRB_FLAGS_DISABLE_DISCONNECT;
}

// Sends the locked request (at global address `requestAddress`) to the DCB and waits for it.
DWORD SendScsiRequest(Dcb& dcb, uint8_t* request, DWORD requestAddress)
{
    Dcb& physical = *dcb.physical;
    DWORD srbBlock = sizeof(Srb) + kSrbTrailer + physical.srbExtensionSize;
    DWORD iorOffset = physical.expansionLength + kIopHeaderSize;
    DWORD sgList = iorOffset + kIorAreaSize;
    DWORD srbOffset = sgList + 8 * physical.maxSgElements;

    IspPacket create;
    create.func = ISP_CREATE_IOP;
    create.size = srbBlock + physical.expansionLength + kIopHeaderSize + 8 * physical.maxSgElements + 188;
    create.delta = iorOffset;
    create.flags = kCreateIopFlags;
    g_ilb.serviceProvider(create);
    if (create.result != 0 || !create.iop)
        return kOutOfMemory;
    Iop& iop = *create.iop;

    auto* srb = new (iop.block.get() + srbOffset) Srb{};
    srb->length = sizeof(Srb);
    srb->function = SRB_FUNC_EXECUTE_IO;
    srb->pathId = physical.busNumber;
    srb->targetId = physical.targetId;
    srb->lun = physical.lun;
    srb->cdbLength = request[kCdbLength];
    srb->senseLength = request[kSenseLength];
    std::memcpy(srb->cdb, request + kCdb, srb->cdbLength);
    srb->flags = SrbFlags(request);
    srb->transferLength = le::Load32(request + kTransferLength);
    srb->timeout = le::Load32(request + kTimeout);
    srb->dataBuffer = le::Load32(request + kDataBuffer);
    srb->senseBuffer = requestAddress + kSense;
    le::Store32(iop.block.get() + srbOffset + sizeof(Srb), iop.address);

    Ior& ior = iop.ior();
    ior.function = IOR_SCSI_PASS_THROUGH;
    ior.status = IORS_SUCCESS;
    ior.flags = kIorFlags;
    ior.buffer = le::Load32(request + kDataBuffer);
    ior.transferCount = le::Load32(request + kTransferLength);
    ior.srb = iop.address + srbOffset;
    ior.dcb = dcb.handle;
    ior.physicalDcb = physical.handle;
    ior.unit = dcb.unit;
    ior.sgdList = iop.address + sgList;
    ior.privateClient = iorOffset;

    g_ilb.internalCriteria(iop);
    g_ilb.internalRequest(iop, dcb);

    DWORD result;
    if (ior.status != IORS_SUCCESS) {
        result = kIorStatusBase + ior.status;
    } else if (srb->status == SRB_STATUS_SUCCESS) {
        request[kScsiStatus] = 0;
        result = 0;
    } else if (srb->status & SRB_STATUS_AUTOSENSE_VALID) {
        request[kScsiStatus] = 2;
        result = 0;
    } else {
        result = kSrbStatusBase + srb->status;
    }

    ior.buffer = 0;
    ior.transferCount = 0;
    IspPacket dealloc;
    dealloc.func = ISP_DEALLOC_MEM;
    dealloc.address = iop.address;
    g_ilb.serviceProvider(dealloc);
    return result;
}

}  // namespace

DWORD MarramDeviceIoControl(DiocParams& p)
{
    if (p.inBuffer == 0 || p.inSize < kRequestSize || (p.outBuffer != 0 && p.outBuffer != p.inBuffer))
        return kBadFormat;
    // The request is the caller's memory: it must be all there before any field of it is read, and
    // the lengths it gives must stay inside it.
    const uint8_t* caller = Resolve(p.inBuffer, p.inSize);
    if (!caller || caller[kCdbLength] > kMaxCdbLength || kSense + caller[kSenseLength] > p.inSize)
        return kBadFormat;

    IspPacket get;
    get.func = ISP_GET_DCB;
    get.drive = BYTE(le::Load16(caller + kDrive) - 1);
    g_ilb.serviceProvider(get);
    if (get.result != 0 || !get.dcb || !get.dcb->physical)
        return kInvalidDrive;

    PageLock requestLock(p.inBuffer, p.inSize);
    uint8_t* request = requestLock.locked() ? Resolve(requestLock.address(), p.inSize) : nullptr;
    if (!request)
        return kBadFormat;
    DWORD callerData = le::Load32(request + kDataBuffer);
    DWORD transferLength = le::Load32(request + kTransferLength);
    DWORD result;
    {
        std::optional<PageLock> dataLock;
        if (callerData != 0) {
            dataLock.emplace(callerData, transferLength);
            if (!dataLock->locked() || !Resolve(dataLock->address(), transferLength))
                return kBadFormat;   // both locks undone on the way out
            le::Store32(request + kDataBuffer, dataLock->address());
        }
        result = SendScsiRequest(*get.dcb, request, requestLock.address());
        if (dataLock)
            le::Store32(request + kDataBuffer, callerData);
    }
    if (p.outBuffer != 0 && p.bytesReturned != 0)
        if (uint8_t* returned = Resolve(p.bytesReturned, 4))
            le::Store32(returned, kRequestSize);
    return result;
}

DWORD OnW32Deviceiocontrol(DiocParams& params)
{
    switch (params.ioControlCode) {
    case DIOC_OPEN:
    case DIOC_CLOSEHANDLE:
        return 0;
    case IOCTL_SCSI_PASS_THROUGH_DIRECT:
        return MarramDeviceIoControl(params);
    default:
        return kInvalidFunction;
    }
}

DWORD Marram_Control(DWORD message, void* params)
{
    switch (message) {
    case SYS_DYNAMIC_DEVICE_INIT:
        IOS_Register(g_drp);
        return g_drp.result == DRP_REMAIN_RESIDENT || g_drp.result == DRP_MINIMIZE ? VXD_SUCCESS : VXD_FAILURE;
    case W32_DEVICEIOCONTROL:
        return params ? OnW32Deviceiocontrol(*static_cast<DiocParams*>(params)) : kBadFormat;
    default:
        return VXD_SUCCESS;
    }
}

void Marram_Aep(AepPacket& packet)
{
    switch (packet.func) {
    case AEP_INITIALIZE:
    case AEP_BOOT_COMPLETE:
    case AEP_CONFIG_DCB:
    case AEP_UNCONFIG_DCB:
    case 17:
    case 18:
        packet.result = AEP_SUCCESS;
        break;
    default:
        break;
    }
}

const DeviceDescriptor* Descriptor()
{
    return &kDescriptor;
}

}  // namespace marram
