// CZovPackageRegistry: three ordered maps keyed by raw id bytes (packages; blocks; block texts).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "package_registry.h"

namespace zov {

using PackageKey = std::array<uint8_t, kPackageIdSize>;
using EntryKey = std::array<uint8_t, 2 * kPackageIdSize>;

// The maps are filled independently: no Add call consults another map, so packages, blocks and
// texts may arrive in any order.
class CZovPackageRegistry final : public CZovObject<IPackageRegistry> {
public:
    HRESULT FindPackage(const uint8_t* packageId, uint32_t idLength, BSTR* path, PackageSourceHandle* source) override;
    HRESULT AddPackage(const uint8_t* packageId, uint32_t idLength, const char* path,
                       PackageSourceHandle source) override;
    HRESULT FindEntry(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                      uint32_t blockIdLength, uint32_t* offset, uint32_t* size) override;
    HRESULT AddEntry(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                     uint32_t blockIdLength, uint32_t offset, uint32_t size) override;
    // The text belongs to the caller, who frees it with SysFreeString, also after a failed lookup.
    HRESULT FindEntryText(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                          uint32_t blockIdLength, BSTR* text) override;
    HRESULT AddEntryText(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                         uint32_t blockIdLength, const char* text) override;

private:
    struct Package {
        std::string path;
        // RegisterPackageDataSource counts handles from 1, so 0 stands for no source and looking
        // it up gives null.
        PackageSourceHandle source = 0;
    };
    struct Entry {
        uint32_t offset = 0;
        // ResolvePictureSource takes 0 to mean that the block lies outside the package and goes by
        // its text instead.
        uint32_t size = 0;
    };

    // std::array compares byte by byte, so the raw ids order the map without a comparator of their
    // own.
    std::map<PackageKey, Package> packages_;
    // The key's first half is the package id and the second the block id, which keeps the blocks
    // of one package next to each other.
    std::map<EntryKey, Entry> entries_;
    std::map<EntryKey, std::string> texts_;
};

// The internal factory: a new registry with one reference, or E_OUTOFMEMORY with null.
HRESULT CZovPackageRegistry_Create(IPackageRegistry** out);

}  // namespace zov
