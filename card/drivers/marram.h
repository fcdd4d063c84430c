// The SCSI pass-through driver: takes the card access library's 84-byte pass-through request through
// W32_DEVICEIOCONTROL and hands it to the I/O supervisor as an internal SCSI pass-through request for
// the drive the request names. It keeps no state between requests.
#pragma once

#include "platform/vxd/driver_loader.h"
#include "platform/vxd/ios.h"

namespace marram {

// Byte offsets in the request.
constexpr DWORD kRequestSize = 84;
constexpr DWORD kScsiStatus = 2;
constexpr DWORD kCdbLength = 6;
constexpr DWORD kSenseLength = 7;
constexpr DWORD kDataIn = 8;
constexpr DWORD kTransferLength = 12;
constexpr DWORD kTimeout = 16;
constexpr DWORD kDataBuffer = 20;
constexpr DWORD kCdb = 28;
constexpr DWORD kDrive = 44;
constexpr DWORD kSense = 52;
constexpr DWORD kMaxCdbLength = 16;

// Results handed back as the caller's Windows error code.
constexpr DWORD kInvalidFunction = 1;
constexpr DWORD kBadFormat = 11;
constexpr DWORD kOutOfMemory = 14;
constexpr DWORD kInvalidDrive = 15;
constexpr DWORD kIorStatusBase = 0x10000;
constexpr DWORD kSrbStatusBase = 0x10100;

constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x4D014;

DWORD Marram_Control(DWORD message, void* params);
void Marram_Aep(vxd::AepPacket& packet);
DWORD OnW32Deviceiocontrol(vxd::DiocParams& params);
DWORD MarramDeviceIoControl(vxd::DiocParams& params);
const vxd::DeviceDescriptor* Descriptor();

}  // namespace marram
