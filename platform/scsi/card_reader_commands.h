// The card reader's own command set: opcodes, answer sizes and the identification signature. The card
// access library builds these commands; the simulated reader answers them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scsi {

// Opcodes of the reader's command set.
constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpCardReadCsd = 0xC0;
constexpr uint8_t kOpCardGetStatus = 0xC1;
constexpr uint8_t kOpCardReadSectors = 0xC3;
constexpr uint8_t kOpCardWriteSectors = 0xC4;
constexpr uint8_t kOpCardLock = 0xC5;
constexpr uint8_t kOpCardUnlock = 0xC6;

constexpr size_t kCardSectorSize = 512;
constexpr size_t kInquiryAnswerLength = 58;
constexpr size_t kCardStatusLength = 65;
constexpr char kReaderSignature[] = "SDSECAPI";   // INQUIRY bytes 36..43

}  // namespace scsi
