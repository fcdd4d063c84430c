// The USB card-reader port driver: registers with the I/O supervisor, answers its events for the
// reader (adapter initialisation, device inquiry, DCB configuration), queues the IOPs sent down for the
// reader's drives and hands each one, as a SCSI command block, to the USB mass-storage driver. One
// request is on the wire per adapter at a time, across all its LUNs.
#pragma once

#include "platform/vxd/driver_loader.h"
#include "platform/vxd/ios.h"

namespace fenwick {

DWORD Fenwick_Control(DWORD message, void* params);
void Fenwick_Aep(vxd::AepPacket& packet);
void Fenwick_Calldown(vxd::Iop& iop);
void UsbRequestCompletion(uint8_t* requestBlock);
const vxd::DeviceDescriptor* Descriptor();

}  // namespace fenwick
