// The drive's READ TOC answer. With no ASPI device the first-session look-up finds nothing.
#include "app/cd/drive/cd_drive_manager.h"
#include "platform/aspi/aspi.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (aspi::ResetForTests(), true);
    (void)ready;
    static CCDDriveManager manager;
    CDDriveInfo drive;
    manager.ParseTocDescriptors(data, size, drive);
    return 0;
}
