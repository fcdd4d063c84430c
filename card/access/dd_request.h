// The library's pass-through request: the SCSI pass-through header, the drive number for the Windows
// 98/Me pass-through driver, and room for 24 bytes of sense data. In memory the data buffer is
// pointer-sized; the 84-byte wire form (what the 98/Me driver receives) carries it in 4 bytes and is
// written and read field by field.
#pragma once

#include "platform/scsi/pass_through.h"
#include "platform/types.h"

#include <array>
#include <cstddef>
#include <span>

namespace quayside {

constexpr size_t kSenseLength = 24;
constexpr ULONG kTimeoutSeconds = 10;
constexpr UCHAR kTargetId = 1;

struct DD_PassThroughRequest {
    SCSI_PASS_THROUGH_DIRECT header;
    USHORT drive;                  // 1 = A: ... 26 = Z:
    UCHAR reserved1[6];
    UCHAR sense[kSenseLength];     // fixed-format sense; byte 12 is the additional sense code
    UCHAR reserved2[8];
};

// The reader's command set. Each builder zeroes the request and fills every field it names.
void BuildInquiry(DD_PassThroughRequest& r, WORD drive, void* answer58);
void BuildTestUnitReady(DD_PassThroughRequest& r, WORD drive);
void BuildReadCsd(DD_PassThroughRequest& r, WORD drive, void* csd16);
void BuildGetStatus(DD_PassThroughRequest& r, WORD drive, void* status65);
void BuildReadSectors(DD_PassThroughRequest& r, WORD drive, DWORD first, WORD count, void* buffer);
void BuildWriteSectors(DD_PassThroughRequest& r, WORD drive, DWORD first, WORD count, const void* buffer);
void BuildLock(DD_PassThroughRequest& r, WORD drive);
void BuildUnlock(DD_PassThroughRequest& r, WORD drive);

// The 84-byte wire form.
constexpr size_t kWireRequestSize = 84;
constexpr size_t kWireHeaderLength = 44;
constexpr size_t kWireSenseOffset = 52;
using WireRequest = std::array<uint8_t, kWireRequestSize>;

// `bufferWord` stands in the 4-byte buffer field (an address or a handle the receiver resolves).
WireRequest EncodeWireRequest(const DD_PassThroughRequest& r, uint32_t bufferWord);
// Reads a wire request; false when it is shorter than 84 bytes or its header is malformed (header
// length, CDB length, sense area outside the request). The data buffer of `r` is left null.
bool DecodeWireRequest(std::span<const uint8_t> wire, DD_PassThroughRequest& r, uint32_t& bufferWord);

}  // namespace quayside
