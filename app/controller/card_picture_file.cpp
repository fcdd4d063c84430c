// The card's picture file is given its standard first block whenever the card's contents are opened.
#include <cstdint>
#include <cstdio>

#include "app/controller/library_controller.h"
#include "platform/win32.h"

namespace {

constexpr int kCardPictureValues = 999;  // 16-bit little-endian values, each 1

}  // namespace

void CLibraryController::WriteCardPictureFile()
{
    const int drive = cardDrives_.CurrentDrive();
    if (drive < 1 || drive > 26)
        return;
    char path[64];
    std::snprintf(path, sizeof path, "%c:\\private\\TALVERON\\ROA\\VEK\\ZT-W708\\Pic001.zzz", drive + 64);
    // Only an existing file is written, and only its start: it is neither made nor cut short.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    uint8_t block[kCardPictureValues * 2];
    for (int i = 0; i < kCardPictureValues; ++i) {
        block[2 * i] = 1;
        block[2 * i + 1] = 0;
    }
    DWORD written = 0;
    WriteFile(file, block, sizeof block, &written, nullptr);  // a failure never reaches the user
    CloseHandle(file);
}
