/*
 * Builds the requests and the simulated environment the driver tests run in. SetUp loads both
 * drivers, registers a test client and plugs in a reader with two LUNs. From there a test either
 * sends a pass-through request through the control procedure, or builds an IOP through the
 * client's linkage block and gives it back with FreeIop. TearDown finishes deferred work first and
 * then checks that no page lock or IOP is left.
 */
#include "driver_rig.h"

#include "little_endian.h"

#include <cstring>

namespace drivertest {

namespace {
void ClientAep(vxd::AepPacket& packet)
{
    packet.result = vxd::AEP_SUCCESS;
}
}  // namespace

Request::Request(WORD drive, std::vector<uint8_t> cdb, BYTE dataIn, DWORD length, bool withBuffer)
{
    // The 44-byte header keeps the CDB at offset 28. The drive number follows at 44 and the sense
    // area at 52.
    le::Store16(bytes, 44);
    bytes[6] = BYTE(cdb.size());
    bytes[7] = 24;
    bytes[8] = dataIn;
    le::Store32(bytes + 12, length);
    le::Store32(bytes + 16, 10);
    le::Store32(bytes + 24, 52);
    // The length byte above records the full CDB size, but at most 16 bytes are copied, as the
    // drive number begins right behind them at 28 + 16 = 44.
    std::memcpy(bytes + 28, cdb.data(), std::min<size_t>(cdb.size(), 16));
    le::Store16(bytes + 44, drive);
    // The mappings refer to this object's own members, so a request must stay where it was built,
    // and its data must not be resized, until the destructor unmaps them.
    address = vxd::MapLinear(bytes, sizeof bytes);
    returnedAddress = vxd::MapLinear(&returned, sizeof returned);
    if (withBuffer && length) {
        data.assign(length, 0x5A);
        dataAddress = vxd::MapLinear(data.data(), length);
        le::Store32(bytes + 20, dataAddress);
    }
}

Request::~Request()
{
    vxd::UnmapLinear(address);
    vxd::UnmapLinear(returnedAddress);
    if (dataAddress)
        vxd::UnmapLinear(dataAddress);
}

void DriverRig::SetUp()
{
    ASSERT_EQ(vxd::LoadDriver("Fenwick"), 0u);
    ASSERT_EQ(vxd::LoadDriver("Marram"), 0u);
    marram_ = vxd::LoadedDriver("Marram");
    ASSERT_NE(marram_, nullptr);
    std::memcpy(client_.eyeCatcher, "XXXXXXXX", 8);
    client_.aep = ClientAep;
    client_.ilb = &ilb_;
    std::strcpy(client_.name, "TESTCLIENT");
    vxd::IOS_Register(client_);
    DWORD devnode = vxd::test::PlugUsbStorage({lun0_, lun1_});
    ASSERT_EQ(vxd::test::AnnounceAdapter("SDUSBPORT", {devnode, {'E', 'F'}}), vxd::AEP_SUCCESS);
    // Plugging in the reader already caused traffic. Draining the records here lets tests count
    // only their own requests.
    vxd::test::TakeStartedRequests();
    vxd::test::TakePeakInFlight();
    lun0_->Take();
    lun1_->Take();
}

void DriverRig::TearDown()
{
    // Completions a test held back must run before the checks below, or their locks and IOPs would
    // be counted as leaks.
    vxd::test::HoldDeferred(false);
    vxd::RunDeferred();
    EXPECT_EQ(vxd::test::OutstandingLocks(), 0) << "a page lock was left behind";
    EXPECT_EQ(vxd::test::LiveIops(), 0) << "an IOP was left behind";
    vxd::UnloadAllDrivers();
    vxd::test::UnplugAllUsbStorage();
}

DWORD DriverRig::Ioctl(DWORD code, DWORD in, DWORD inSize, DWORD out, DWORD outSize, DWORD returned)
{
    vxd::DiocParams params{code, in, inSize, out, outSize, returned};
    vxd::Ring0 ring0;
    return marram_->control(vxd::W32_DEVICEIOCONTROL, &params);
}

vxd::Iop& DriverRig::MakeIop(vxd::Dcb& dcb, const IopSpec& spec)
{
    // Offsets in the single block: the IOR at 100, then the SRB, 32 bytes for sense, and the data
    // last because its length varies.
    constexpr DWORD kIor = 100, kSrb = kIor + vxd::kIorAreaSize, kSense = kSrb + 64, kData = kSense + 32;
    vxd::Ring0 ring0;
    vxd::IspPacket create;
    create.func = vxd::ISP_CREATE_IOP;
    create.size = kData + std::max<DWORD>(spec.length, 1);
    create.delta = kIor;
    ilb_.serviceProvider(create);
    EXPECT_EQ(create.result, 0);
    vxd::Iop& iop = *create.iop;
    auto* srb = new (iop.block.get() + kSrb) vxd::Srb{};
    srb->length = 64;
    srb->lun = dcb.lun;
    srb->cdbLength = BYTE(spec.cdb.size());
    std::memcpy(srb->cdb, spec.cdb.data(), std::min<size_t>(spec.cdb.size(), 16));
    srb->flags = spec.srbFlags;
    srb->transferLength = spec.length;
    srb->senseLength = spec.senseLength;
    srb->senseBuffer = iop.address + kSense;
    vxd::Ior& ior = iop.ior();
    ior.function = spec.function;
    ior.flags = spec.iorFlags;
    ior.buffer = spec.length ? iop.address + kData : 0;
    // A count given in the spec wins, so a test can pass a count in blocks; 0 stands for the data
    // length in bytes.
    ior.transferCount = spec.transferCount ? spec.transferCount : spec.length;
    ior.srb = iop.address + kSrb;
    ior.dcb = ior.physicalDcb = dcb.handle;
    return iop;
}

vxd::Srb& DriverRig::SrbOf(vxd::Iop& iop)
{
    return *reinterpret_cast<vxd::Srb*>(vxd::Resolve(iop.ior().srb, 64));
}

const uint8_t* DriverRig::SenseOf(vxd::Iop& iop)
{
    return vxd::Resolve(SrbOf(iop).senseBuffer, 18);
}

void DriverRig::FreeIop(vxd::Iop& iop)
{
    vxd::Ring0 ring0;
    vxd::IspPacket free;
    free.func = vxd::ISP_DEALLOC_MEM;
    free.address = iop.address;
    ilb_.serviceProvider(free);
}

}  // namespace drivertest
