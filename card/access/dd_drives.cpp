/*
 * Reaches drives through the system and keeps a table of those that have a card reader. The
 * openers turn a failed open into null plus an error code, and the scan uses them to probe each
 * removable drive. The table is shared by the whole process and is empty until RebuildDriveTable
 * has run; DriveTableEntry then reads it by index.
 */
#include "card/access/dd_drives.h"

#include "card/access/dd_broker_client.h"
#include "card/access/dd_error_map.h"
#include "card/access/dd_reader_io.h"
#include "card/access/quayside.h"
#include "platform/win32.h"

#include <cstdio>

namespace quayside {

namespace {

// One-based drive numbers in letter order, packed from the front; 0 marks an unused slot.
BYTE g_driveTable[kDriveTableSize];

void DriveRoot(WORD drive, char (&root)[3])
{
    root[0] = char('A' + drive - 1);
    root[1] = ':';
    root[2] = '\0';
}

HANDLE OpenReadWrite(const char* path, DWORD& error)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // CreateFileA fails with INVALID_HANDLE_VALUE, which is not null, so it is converted for
    // callers that test for null.
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return h;
}

// NT scan step: the broker's handle, else the volume itself; null skips the drive.
HANDLE OpenForProbe(WORD drive)
{
    if (HANDLE h = OpenDriveThroughBroker(kBrokerProbe, drive))
        return h;
    DWORD ignored = 0;
    return OpenVolume(drive, ignored);
}

}  // namespace

DWORD CheckDriveNumber(WORD drive)
{
    if (drive < 1 || drive > 26)
        return DD_E_BAD_DRIVE;
    // Bit 0 stands for A:, so drive 3 tests bit 2.
    if ((GetLogicalDrives() & (DWORD(1) << (drive - 1))) == 0)
        return DD_E_INVALID_PARAMETER;
    return DD_OK;
}

void TouchDrive(WORD drive)
{
    char root[3];
    DriveRoot(drive, root);
    DWORD a, b, c, d;
    // Only the access to the drive matters; the figures and the result are dropped.
    GetDiskFreeSpaceA(root, &a, &b, &c, &d);
}

HANDLE OpenPassThroughDriver(DWORD& error)
{
    HANDLE h = CreateFileA("\\\\.\\marram", 0, 0, nullptr, 0, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return h;
}

HANDLE OpenVolume(WORD drive, DWORD& error)
{
    char path[8];
    // The path takes six characters and the terminator, seven of the eight bytes.
    std::snprintf(path, sizeof path, "\\\\.\\%c:", char('A' + drive - 1));
    return OpenReadWrite(path, error);
}

HANDLE OpenPhysicalDriveOf(WORD drive, DWORD& error)
{
    HANDLE volume = OpenVolume(drive, error);
    if (!volume)
        return nullptr;
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                              nullptr);
    // The error is read before CloseHandle, which could overwrite it.
    if (!ok)
        error = GetLastError();
    CloseHandle(volume);
    if (!ok)
        return nullptr;
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%u", unsigned(number.DeviceNumber));
    return OpenReadWrite(path, error);
}

// Outside the NT family one driver handle serves the whole scan, and if it cannot be opened the
// old table stays as it was. On NT each drive is opened and closed in turn.
DWORD RebuildDriveTable(BYTE platformClass)
{
    HANDLE driver = nullptr;
    if (platformClass != DD_PLATFORM_NT5) {
        DWORD error = 0;
        driver = OpenPassThroughDriver(error);
        if (!driver)
            return MapDdError(error);
    }
    for (BYTE& entry : g_driveTable)
        entry = 0;
    int filled = 0;
    DWORD result = 0;
    DWORD present = GetLogicalDrives();
    // The loop ends once no higher letter is present; the bound of 32 keeps the shift within the
    // word's width.
    for (unsigned bit = 0; bit < 32 && (present >> bit) != 0; ++bit) {
        if (bit < 2 || (present & (DWORD(1) << bit)) == 0)
            continue;   // A: and B: are floppy drives
        WORD drive = WORD(bit + 1);
        char root[3];
        DriveRoot(drive, root);
        if (GetDriveTypeA(root) != DRIVE_REMOVABLE)
            continue;
        bool reader = false;
        if (driver) {
            reader = CheckCardReader(driver, drive);
        } else if (HANDLE h = OpenForProbe(drive)) {
            reader = CheckCardReader(h, drive);
            CloseHandle(h);
        }
        if (!reader)
            continue;
        // A full table ends the scan with an error but keeps the entries found so far.
        if (filled == kDriveTableSize) {
            result = DD_E_GENERAL;
            break;
        }
        g_driveTable[filled++] = BYTE(drive);
    }
    if (driver)
        CloseHandle(driver);
    return result;
}

WORD DriveTableEntry(int index)
{
    // An index out of range gives 0, the same as an unused slot.
    return index >= 0 && index < kDriveTableSize ? g_driveTable[index] : 0;
}

}  // namespace quayside
