// SCSI pass-through as DeviceIoControl carries it: the control codes, the in-memory request header with
// a pointer-sized data buffer, and the one routine that runs such a request against a Target.
#pragma once

#include "platform/scsi/scsi_target.h"
#include "platform/types.h"

constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x4D014;
constexpr DWORD IOCTL_STORAGE_GET_DEVICE_NUMBER = 0x2D1080;

constexpr UCHAR SCSI_IOCTL_DATA_OUT = 0;
constexpr UCHAR SCSI_IOCTL_DATA_IN = 1;
constexpr UCHAR SCSI_IOCTL_DATA_UNSPECIFIED = 2;

constexpr DWORD FILE_DEVICE_DISK = 7;

struct SCSI_PASS_THROUGH_DIRECT {
    USHORT Length;              // sizeof(SCSI_PASS_THROUGH_DIRECT)
    UCHAR ScsiStatus;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR CdbLength;
    UCHAR SenseInfoLength;
    UCHAR DataIn;
    ULONG DataTransferLength;
    ULONG TimeOutValue;
    PVOID DataBuffer;
    ULONG SenseInfoOffset;      // from the start of the request buffer
    UCHAR Cdb[16];
};

struct STORAGE_DEVICE_NUMBER {
    DWORD DeviceType;
    DWORD DeviceNumber;
    DWORD PartitionNumber;
};

namespace scsi {

// Runs the request in `in` (a SCSI_PASS_THROUGH_DIRECT at its start, the sense area inside it)
// against `target`: fills in the SCSI status, the sense data on a check condition and the bytes moved.
// `out` is null, the same buffer, or a separate buffer that receives a copy of the answered request.
// Returns 0 or the Windows error that DeviceIoControl reports.
DWORD RunPassThroughDirect(Target& target, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);

}  // namespace scsi
