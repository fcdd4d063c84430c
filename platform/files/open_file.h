// Internal: the one open path behind CreateFile, CopyFile and win_fopen.
#pragma once

#include <memory>

#include "platform/files/volume.h"

namespace platform::files {

// Opens a file or device by its Windows path with the sharing and read-only checks. `*created` (may be
// null) tells whether a new file was made.
DWORD OpenFile(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes,
               std::shared_ptr<FileObject>* file, bool* created);

}  // namespace platform::files
