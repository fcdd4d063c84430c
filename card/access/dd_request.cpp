/*
 * Builds the SCSI commands of the reader as DD_PassThroughRequest records and converts such
 * records to and from the 84-byte wire form. The Build functions differ only in command block,
 * direction and buffer, and all go through Prepare, the sector ones by way of PrepareSectors. A
 * request keeps the caller's buffer pointer, not a copy, so the buffer must live until the request
 * has been carried out. Numbers inside a command block are big-endian, while the wire form is
 * little-endian.
 */
#include "card/access/dd_request.h"

#include "big_endian.h"
#include "little_endian.h"
#include "platform/scsi/card_reader_commands.h"

#include <cstring>

namespace quayside {

namespace {

void Prepare(DD_PassThroughRequest& r, WORD drive, std::initializer_list<UCHAR> cdb, UCHAR dataIn, ULONG length,
             const void* buffer)
{
    // Clearing the whole record keeps stale data out of the reserved bytes, the status and the
    // sense area, so it has to come before the field writes.
    std::memset(&r, 0, sizeof r);
    r.header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    r.header.TargetId = kTargetId;
    r.header.CdbLength = UCHAR(cdb.size());
    r.header.SenseInfoLength = kSenseLength;
    r.header.DataIn = dataIn;
    r.header.DataTransferLength = length;
    r.header.TimeOutValue = kTimeoutSeconds;
    r.header.DataBuffer = const_cast<void*>(buffer);   // a data-out buffer is only read
    // The sense area is named by its distance from the start of the request, which is why it
    // shares one record with the header.
    r.header.SenseInfoOffset = offsetof(DD_PassThroughRequest, sense);
    std::memcpy(r.header.Cdb, cdb.begin(), cdb.size());
    r.drive = drive;
}

void PrepareSectors(DD_PassThroughRequest& r, WORD drive, UCHAR opcode, DWORD first, WORD count, UCHAR dataIn,
                    const void* buffer)
{
    Prepare(r, drive, {opcode, 0, 0, 0, 0, 0, 0, 0, 0, 0}, dataIn, ULONG(count) * scsi::kCardSectorSize, buffer);
    // The address goes to bytes 2 to 5 and the count to bytes 7 and 8, high byte first: first
    // 0x12345 gives 00 01 23 45, count 64 gives 00 40. This must follow Prepare, which clears the
    // command block.
    be::Store32(&r.header.Cdb[2], first);
    be::Store16(&r.header.Cdb[7], count);
}

}  // namespace

void BuildInquiry(DD_PassThroughRequest& r, WORD drive, void* answer58)
{
    Prepare(r, drive, {scsi::kOpInquiry, 0, 0, 0, scsi::kInquiryAnswerLength, 0}, SCSI_IOCTL_DATA_IN,
            scsi::kInquiryAnswerLength, answer58);
}

void BuildTestUnitReady(DD_PassThroughRequest& r, WORD drive)
{
    Prepare(r, drive, {scsi::kOpTestUnitReady, 0, 0, 0, 0, 0}, SCSI_IOCTL_DATA_OUT, 0, nullptr);
}

void BuildReadCsd(DD_PassThroughRequest& r, WORD drive, void* csd16)
{
    // 0x10 is the allocation length in the command block and matches the 16 bytes of the transfer
    // length.
    Prepare(r, drive, {scsi::kOpCardReadCsd, 0, 0, 0, 0x10, 0}, SCSI_IOCTL_DATA_IN, 16, csd16);
}

void BuildGetStatus(DD_PassThroughRequest& r, WORD drive, void* status65)
{
    Prepare(r, drive, {scsi::kOpCardGetStatus, 0, 0, 0, scsi::kCardStatusLength, 0}, SCSI_IOCTL_DATA_IN,
            scsi::kCardStatusLength, status65);
}

void BuildReadSectors(DD_PassThroughRequest& r, WORD drive, DWORD first, WORD count, void* buffer)
{
    PrepareSectors(r, drive, scsi::kOpCardReadSectors, first, count, SCSI_IOCTL_DATA_IN, buffer);
}

void BuildWriteSectors(DD_PassThroughRequest& r, WORD drive, DWORD first, WORD count, const void* buffer)
{
    PrepareSectors(r, drive, scsi::kOpCardWriteSectors, first, count, SCSI_IOCTL_DATA_OUT, buffer);
}

void BuildLock(DD_PassThroughRequest& r, WORD drive)
{
    Prepare(r, drive, {scsi::kOpCardLock, 0, 0, 0, 0, 0}, SCSI_IOCTL_DATA_OUT, 0, nullptr);
}

void BuildUnlock(DD_PassThroughRequest& r, WORD drive)
{
    Prepare(r, drive, {scsi::kOpCardUnlock, 0, 0, 0, 0, 0}, SCSI_IOCTL_DATA_OUT, 0, nullptr);
}

WireRequest EncodeWireRequest(const DD_PassThroughRequest& r, uint32_t bufferWord)
{
    // Starting from zeros settles the bytes no store below touches: 9 to 11, 46 to 51 and 76 to
    // 83.
    WireRequest w{};
    le::Store16(&w[0], kWireHeaderLength);
    w[2] = r.header.ScsiStatus;
    w[3] = r.header.PathId;
    w[4] = r.header.TargetId;
    w[5] = r.header.Lun;
    w[6] = r.header.CdbLength;
    w[7] = r.header.SenseInfoLength;
    w[8] = r.header.DataIn;
    le::Store32(&w[12], r.header.DataTransferLength);
    le::Store32(&w[16], r.header.TimeOutValue);
    le::Store32(&w[20], bufferWord);
    le::Store32(&w[24], kWireSenseOffset);
    std::memcpy(&w[28], r.header.Cdb, sizeof r.header.Cdb);
    le::Store16(&w[44], r.drive);
    std::memcpy(&w[kWireSenseOffset], r.sense, kSenseLength);
    return w;
}

bool DecodeWireRequest(std::span<const uint8_t> w, DD_PassThroughRequest& r, uint32_t& bufferWord)
{
    if (w.size() < kWireRequestSize)
        return false;
    uint32_t senseOffset = le::Load32(&w[24]);
    uint8_t senseLength = w[7];
    if (le::Load16(&w[0]) != kWireHeaderLength || w[6] == 0 || w[6] > 16)
        return false;
    // With a sense length of 0 the offset is not checked; otherwise the area must start at 52 and
    // be at most 24 bytes long.
    if (senseLength != 0 && (senseOffset != kWireSenseOffset || senseLength > kSenseLength))
        return false;
    // Nothing is written to r or bufferWord until the checks have passed, so a rejected request
    // leaves both as they were.
    std::memset(&r, 0, sizeof r);
    r.header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    r.header.ScsiStatus = w[2];
    r.header.PathId = w[3];
    r.header.TargetId = w[4];
    r.header.Lun = w[5];
    r.header.CdbLength = w[6];
    r.header.SenseInfoLength = senseLength;
    r.header.DataIn = w[8];
    r.header.DataTransferLength = le::Load32(&w[12]);
    r.header.TimeOutValue = le::Load32(&w[16]);
    r.header.SenseInfoOffset = offsetof(DD_PassThroughRequest, sense);
    std::memcpy(r.header.Cdb, &w[28], sizeof r.header.Cdb);
    r.drive = le::Load16(&w[44]);
    std::memcpy(r.sense, &w[kWireSenseOffset], kSenseLength);
    bufferWord = le::Load32(&w[20]);
    return true;
}

}  // namespace quayside
