// The transfer control table: one transaction per process that takes the device table, opens a title's
// packages, writes each track's audio into temporary object files, enters the track with its texts into
// the card's management information and commits the files.
#pragma once

#include <cstdint>

#include "card_device.h"

namespace cardplug {

const TransferControlInterface& TransferControl();

// Transfer result codes besides the common ones.
constexpr uint32_t kXferThreadFailed = 4;
constexpr uint32_t kXferNullBeginOut = 36;
constexpr uint32_t kXferTableFull = 44;
constexpr uint32_t kXferNoRoom = 54;
constexpr uint32_t kXferUnreadable = 56;
constexpr uint32_t kXferReserved = 70;
constexpr uint32_t kXferBadCoding = 72;
constexpr uint32_t kXferPackageOpen = 460;
constexpr uint32_t kXferBadId = 462;
constexpr uint32_t kXferBeginFlag = 482;
constexpr uint32_t kXferItemField = 492;
constexpr uint32_t kXferReservedZero = 496;
constexpr uint32_t kXferBadMode = 498;
constexpr uint32_t kXferWriterRefused = 502;
constexpr uint32_t kXferNoSources = 502;
constexpr uint32_t kXferNullSize = 504;
constexpr uint32_t kXferFlag = 506;
constexpr uint32_t kXferEntryNotFound = 514;
constexpr uint32_t kXferReservedWord = 518;
constexpr uint32_t kXferTakeTexts = 520;
constexpr uint32_t kXferBadTextCode1 = 678;
constexpr uint32_t kXferBadTextCode2 = 680;
constexpr uint32_t kXferPlaylistFull = 696;

} // namespace cardplug
