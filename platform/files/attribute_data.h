// Internal: the fields WIN32_FIND_DATA and WIN32_FILE_ATTRIBUTE_DATA share, filled from a FileInfo.
#pragma once

#include "platform/files/volume.h"

namespace platform::files {

template <typename Record>
void FillAttributeData(const FileInfo& info, Record* data) {
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = info.creation;
    data->ftLastAccessTime = info.lastAccess;
    data->ftLastWriteTime = info.lastWrite;
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
}

}  // namespace platform::files
