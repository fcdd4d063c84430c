/*
 * Makes package ids, new or taken from an audio reference, and deletes a package file.
 */
#include "core/package_writer/package_file_ops.h"

#include <cstring>

#include "core/util/ids.h"
#include "core/util/references.h"
#include "platform/win32.h"

namespace package_writer {

void NewPackageId(uint8_t out[16])
{
    GUID guid{};
    zov::NewGuid(&guid);
    static_assert(sizeof guid == 16);
    std::memcpy(out, &guid, 16);
}

void TrackPackageId(std::string_view audioReference, uint8_t out[16])
{
    // Both ids are parsed in full, but only the start of the package id is used.
    uint8_t packageId[zov::kReferenceIdSize];
    uint8_t blockId[zov::kReferenceIdSize];
    if (zov::ParsePackUrl(audioReference, packageId, sizeof packageId, blockId, sizeof blockId))
        std::memcpy(out, packageId, 16);
    else
        NewPackageId(out);
}

HRESULT DeletePackageFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    // A file that does not exist ends here too, as kPackageReadOnly.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return kPackageReadOnly;
    // The bare system code is positive, so callers must compare with 0 rather than use FAILED().
    if (!DeleteFileA(path))
        return static_cast<HRESULT>(GetLastError());
    return 0;
}

}  // namespace package_writer
