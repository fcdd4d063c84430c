// Both drivers loaded into the environment with one USB reader of two LUNs (drive letters E and F),
// and a registered test client whose linkage block builds and sends IOPs the way a driver does.
#pragma once

#include "scripted_target.h"

#include "platform/vxd/driver_loader.h"
#include "platform/vxd/ios.h"
#include "platform/vxd/linear_memory.h"
#include "platform/vxd/usb_mass_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace drivertest {

// A pass-through request in the 84-byte form, in linear memory, with a data buffer of its own.
struct Request {
    Request(WORD drive, std::vector<uint8_t> cdb, BYTE dataIn, DWORD length, bool withBuffer = true);
    ~Request();
    uint8_t bytes[84] = {};
    std::vector<uint8_t> data;
    DWORD address = 0;
    DWORD dataAddress = 0;
    DWORD returned = 0;
    DWORD returnedAddress = 0;
};

// An IOP as a client driver builds it for a SCSI pass-through: IOR, SRB, data and sense areas in its block.
struct IopSpec {
    std::vector<uint8_t> cdb;
    DWORD length = 0;
    DWORD srbFlags = vxd::SRB_FLAGS_DISABLE_DISCONNECT;
    BYTE senseLength = 18;
    DWORD iorFlags = 0xC708;
    WORD function = vxd::IOR_SCSI_PASS_THROUGH;
    DWORD transferCount = 0;   // IOR transfer count; the data length when 0
};

class DriverRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls the pass-through driver's control procedure with W32_DEVICEIOCONTROL.
    DWORD Ioctl(DWORD code, DWORD in, DWORD inSize, DWORD out, DWORD outSize, DWORD returned = 0);
    DWORD Send(Request& r) { return Ioctl(0x4D014, r.address, 84, r.address, 84, r.returnedAddress); }

    vxd::Iop& MakeIop(vxd::Dcb& dcb, const IopSpec& spec);
    vxd::Srb& SrbOf(vxd::Iop& iop);
    const uint8_t* SenseOf(vxd::Iop& iop);
    void FreeIop(vxd::Iop& iop);

    std::shared_ptr<ScriptedTarget> lun0_ = std::make_shared<ScriptedTarget>();
    std::shared_ptr<ScriptedTarget> lun1_ = std::make_shared<ScriptedTarget>();
    vxd::Ilb ilb_;
    vxd::Drp client_{};
    const vxd::DeviceDescriptor* marram_ = nullptr;
};

}  // namespace drivertest
