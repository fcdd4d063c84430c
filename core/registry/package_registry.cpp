/*
 * Keeps packages, block positions and block texts in three maps. Each call checks its ids, pads
 * them to fixed-size keys, then looks up or stores one record. Storing under a key already present
 * replaces the record. The text lookups hand out a new BSTR that the caller frees, an empty one
 * when the id is refused or nothing is found.
 */
#include "core/registry/zov_package_registry.h"

#include <cstring>
#include <new>

#include "core/util/bstr_text.h"

namespace zov {
namespace {

// An id longer than a key, or missing while it claims bytes, is refused: no caller passes one, and
// clamping it would make two different ids one key.
bool ValidId(const uint8_t* id, uint32_t length)
{
    // A null id of length 0 passes; CopyId then leaves the field zero.
    return length <= kPackageIdSize && (id != nullptr || length == 0);
}

// The caller's id copied into a zero-filled field: a shorter id is padded at its end.
void CopyId(uint8_t* field, const uint8_t* id, uint32_t length)
{
    // The keys start out uninitialised, so without this clearing leftover bytes behind a short id
    // would make equal ids miss each other. Because of the padding, the ids 01 and 01 00 give the
    // same key.
    std::memset(field, 0, kPackageIdSize);
    if (length > 0)
        std::memcpy(field, id, length);
}

PackageKey MakePackageKey(const uint8_t* id, uint32_t length)
{
    PackageKey key;
    CopyId(key.data(), id, length);
    return key;
}

// The block id starts at a fixed place, whatever the package id's length, so package 01 with block
// 02 03 and package 01 02 with block 03 stay different keys.
EntryKey MakeEntryKey(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                      uint32_t blockIdLength)
{
    EntryKey key;
    CopyId(key.data(), packageId, packageIdLength);
    CopyId(key.data() + kPackageIdSize, blockId, blockIdLength);
    return key;
}

// Hands out a text as a new BSTR; E_OUTOFMEMORY when it cannot be made.
HRESULT HandOut(const std::string& text, BSTR* out, HRESULT result)
{
    *out = NarrowToBstr(text);
    // Running out of memory outranks the result passed in: even a lookup that would answer E_FAIL
    // answers E_OUTOFMEMORY when its empty text cannot be made.
    return *out == nullptr ? E_OUTOFMEMORY : result;
}

}  // namespace

// The source is optional and is written only when the package is found; on a refused id or a miss
// the caller's variable keeps its old value.
HRESULT CZovPackageRegistry::FindPackage(const uint8_t* packageId, uint32_t idLength, BSTR* path,
                                         PackageSourceHandle* source)
{
    if (path == nullptr)
        return E_POINTER;
    if (!ValidId(packageId, idLength))
        return HandOut({}, path, E_INVALIDARG);
    const auto found = packages_.find(MakePackageKey(packageId, idLength));
    if (found == packages_.end())
        return HandOut({}, path, E_FAIL);
    if (source != nullptr)
        *source = found->second.source;
    return HandOut(found->second.path, path, S_OK);
}

HRESULT CZovPackageRegistry::AddPackage(const uint8_t* packageId, uint32_t idLength, const char* path,
                                        PackageSourceHandle source)
{
    if (!ValidId(packageId, idLength))
        return E_INVALIDARG;
    try {
        // A null path is stored as an empty one, since a std::string cannot be built from null.
        // The catch keeps an allocation failure from leaving as an exception through an interface
        // that reports by HRESULT.
        packages_[MakePackageKey(packageId, idLength)] = Package{path != nullptr ? path : "", source};
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Both outputs are required and are set to 0 before the ids are checked, so a refused id or a miss
// leaves 0 and 0. A block stored with size 0 gives that size too, but with S_OK: only the result
// tells the two apart.
HRESULT CZovPackageRegistry::FindEntry(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                                       uint32_t blockIdLength, uint32_t* offset, uint32_t* size)
{
    if (offset == nullptr || size == nullptr)
        return E_POINTER;
    *offset = 0;
    *size = 0;
    if (!ValidId(packageId, packageIdLength) || !ValidId(blockId, blockIdLength))
        return E_INVALIDARG;
    const auto found = entries_.find(MakeEntryKey(packageId, packageIdLength, blockId, blockIdLength));
    if (found == entries_.end())
        return E_FAIL;
    *offset = found->second.offset;
    *size = found->second.size;
    return S_OK;
}

// The package is not looked up here, so blocks may be added before their package.
HRESULT CZovPackageRegistry::AddEntry(const uint8_t* packageId, uint32_t packageIdLength, const uint8_t* blockId,
                                      uint32_t blockIdLength, uint32_t offset, uint32_t size)
{
    if (!ValidId(packageId, packageIdLength) || !ValidId(blockId, blockIdLength))
        return E_INVALIDARG;
    try {
        entries_[MakeEntryKey(packageId, packageIdLength, blockId, blockIdLength)] = Entry{offset, size};
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Texts are looked up apart from positions: a block may have either or both. ResolvePictureSource
// asks for the text when the block's size is 0.
HRESULT CZovPackageRegistry::FindEntryText(const uint8_t* packageId, uint32_t packageIdLength,
                                           const uint8_t* blockId, uint32_t blockIdLength, BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    if (!ValidId(packageId, packageIdLength) || !ValidId(blockId, blockIdLength))
        return HandOut({}, text, E_INVALIDARG);
    const auto found = texts_.find(MakeEntryKey(packageId, packageIdLength, blockId, blockIdLength));
    if (found == texts_.end())
        return HandOut({}, text, E_FAIL);
    return HandOut(found->second, text, S_OK);
}

HRESULT CZovPackageRegistry::AddEntryText(const uint8_t* packageId, uint32_t packageIdLength,
                                          const uint8_t* blockId, uint32_t blockIdLength, const char* text)
{
    if (!ValidId(packageId, packageIdLength) || !ValidId(blockId, blockIdLength))
        return E_INVALIDARG;
    try {
        // A null text is stored as an empty one; FindEntryText then answers S_OK with an empty
        // text, not the E_FAIL of a block that has none.
        texts_[MakeEntryKey(packageId, packageIdLength, blockId, blockIdLength)] = text != nullptr ? text : "";
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CZovPackageRegistry_Create(IPackageRegistry** out)
{
    return ZovCreateInstance<CZovPackageRegistry>(out);
}

}  // namespace zov
