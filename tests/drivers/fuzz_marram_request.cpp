// Arbitrary bytes as the pass-through driver's request, carried through the port driver to a simulated
// reader. The first input byte chooses the output buffer and whether the request's data pointer is
// replaced by a real buffer; the rest is the request.
#include "card/drivers/fenwick.h"
#include "card/drivers/marram.h"
#include "little_endian.h"
#include "scripted_target.h"

#include "platform/vxd/usb_mass_storage.h"

#include <cstring>
#include <vector>

namespace {

bool Start()
{
    vxd::Ring0 ring0;
    if (fenwick::Fenwick_Control(vxd::SYS_DYNAMIC_DEVICE_INIT, nullptr) != vxd::VXD_SUCCESS ||
        marram::Marram_Control(vxd::SYS_DYNAMIC_DEVICE_INIT, nullptr) != vxd::VXD_SUCCESS)
        return false;
    DWORD devnode = vxd::test::PlugUsbStorage({std::make_shared<drivertest::ScriptedTarget>(),
                                               std::make_shared<drivertest::ScriptedTarget>()});
    return vxd::test::AnnounceAdapter("SDUSBPORT", {devnode, {'E', 'F'}}) == vxd::AEP_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size < 1)
        return 0;
    uint8_t mode = data[0];
    std::vector<uint8_t> request(data + 1, data + size);
    static std::vector<uint8_t> buffer(0x10000);
    DWORD bufferAddress = vxd::MapLinear(buffer.data(), DWORD(buffer.size()));
    if ((mode & 2) && request.size() >= 24)
        le::Store32(request.data() + 20, bufferAddress + (mode >> 4) * 0x1000);
    DWORD in = request.empty() ? 0 : vxd::MapLinear(request.data(), DWORD(request.size()));
    DWORD returned = 0;
    DWORD returnedAddress = vxd::MapLinear(&returned, sizeof returned);
    vxd::DiocParams params{marram::IOCTL_SCSI_PASS_THROUGH_DIRECT, in, DWORD(request.size()),
                           (mode & 1) ? in : 0, DWORD(request.size()), returnedAddress};
    {
        vxd::Ring0 ring0;
        marram::Marram_Control(vxd::W32_DEVICEIOCONTROL, &params);
    }
    if (vxd::test::OutstandingLocks() != 0 || vxd::test::LiveIops() != 0)
        __builtin_trap();
    vxd::UnmapLinear(returnedAddress);
    if (in)
        vxd::UnmapLinear(in);
    vxd::UnmapLinear(bufferAddress);
    return 0;
}
