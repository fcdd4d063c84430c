// The package registry: where the content of each CARF package lives. Import plug-ins register packages
// (32-byte id, file path, data source) and their blocks (offset and size in the file, optional text);
// whatever meets a pack reference asks here. One per event manager (IEventManager::GetPackageRegistry).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zov_object.h"

constexpr size_t kPackageIdSize = 32;

// The source through which a package (or a picture file in one) is read. Plain files use the
// process-wide default; the download-package plug-in registers its own.
class IPackageDataSource {
public:
    virtual HRESULT Open(const char* path) = 0;                                     // 0, or a system error code
    virtual HRESULT ReadAt(int32_t offset, int32_t count, int32_t* read, void* buffer) = 0;  // 0 when all read, else E_FAIL
    virtual HRESULT Close() = 0;
    virtual HRESULT GetSize(int32_t* size) = 0;

protected:
    ~IPackageDataSource() = default;
};

// A package's data source as the registry stores it: a handle from RegisterPackageDataSource, never an
// address; 0 is a plain file.
using PackageSourceHandle = uintptr_t;

class IPackageRegistry : public IZovObject {
public:
    // Ids are at most kPackageIdSize bytes; a shorter id is padded with zero bytes at its end.
    // 0 with the path (and the source, when asked); else E_FAIL, an empty path and *source untouched.
    virtual HRESULT FindPackage(const uint8_t* packageId, uint32_t idLength, BSTR* path,
                                PackageSourceHandle* source) = 0;
    virtual HRESULT AddPackage(const uint8_t* packageId, uint32_t idLength, const char* path,
                               PackageSourceHandle source) = 0;
    // 0 with the block's offset and size; else E_FAIL with both 0.
    virtual HRESULT FindEntry(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                              uint32_t blockIdLength, uint32_t* offset, uint32_t* size) = 0;
    virtual HRESULT AddEntry(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                             uint32_t blockIdLength, uint32_t offset, uint32_t size) = 0;
    // 0 with the text; else E_FAIL with an empty text.
    virtual HRESULT FindEntryText(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                                  uint32_t blockIdLength, BSTR* text) = 0;
    virtual HRESULT AddEntryText(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                                 uint32_t blockIdLength, const char* text) = 0;
};

// The process-wide table behind PackageSourceHandle (exported by the core by name). A source stays
// registered until its owner withdraws it; a withdrawn handle is never handed out again.
PackageSourceHandle RegisterPackageDataSource(IPackageDataSource* source);
void WithdrawPackageDataSource(PackageSourceHandle handle);
// Null for 0, for an unknown handle and for a withdrawn one.
IPackageDataSource* LookupPackageDataSource(PackageSourceHandle handle);
