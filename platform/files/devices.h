// Names in the \\.\ namespace opened by CreateFile: \\.\X: (a volume), \\.\PhysicalDriveN, \\.\SomeName.
// Services register providers; CreateFile asks them in registration order with the name after "\\.\"
// as written (e.g. "E:", "PhysicalDrive1", "ScsiPassThru"). A provider answers ERROR_FILE_NOT_FOUND for
// names that are not its own. A \\.\X: name no provider claims opens the drive's Volume (see volume.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/files/volume.h"

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// Synchronous; `overlapped` is accepted and ignored. Calls the handle's FileObject::IoControl.
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     DWORD* returned, LPOVERLAPPED overlapped);

namespace platform {

// `access` is the CreateFile access mask. On success the provider sets *device and answers ERROR_SUCCESS.
using DeviceProvider =
    std::function<DWORD(const std::string& name, DWORD access, std::shared_ptr<files::FileObject>* device)>;
int RegisterDeviceProvider(DeviceProvider provider);
void UnregisterDeviceProvider(int id);

namespace files {
// Asks the providers; ERROR_FILE_NOT_FOUND when none claims the name.
DWORD OpenDevice(const std::string& name, DWORD access, std::shared_ptr<FileObject>* device);
}  // namespace files

}  // namespace platform
