// Drives: the drive-number check, the ways of reaching a drive's reader, and the table of drives
// that have a card reader.
#pragma once

#include "platform/types.h"

namespace quayside {

constexpr int kDriveTableSize = 26;

// 0, DD_E_BAD_DRIVE outside 1..26, DD_E_INVALID_PARAMETER for a letter the system does not have.
DWORD CheckDriveNumber(WORD drive);
// Asks for the drive's free space so that the system mounts the medium first (Windows 98/Me).
void TouchDrive(WORD drive);

// Each opener returns the OS handle, or null with the raw Windows error in `error`.
HANDLE OpenPassThroughDriver(DWORD& error);            // "\\.\marram"
HANDLE OpenVolume(WORD drive, DWORD& error);           // "\\.\X:"
HANDLE OpenPhysicalDriveOf(WORD drive, DWORD& error);  // the whole disk behind the volume

// Drive table: rebuilt by a scan of the removable drives (result: a library code), read by index.
DWORD RebuildDriveTable(BYTE platformClass);
WORD DriveTableEntry(int index);

}  // namespace quayside
