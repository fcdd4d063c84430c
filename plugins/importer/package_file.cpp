/*
 * Opens a package file, keeps its first bytes and its decoded block table in memory, and answers
 * reads from either the memory or the disk. Opening does all the checking of the table up front,
 * and a caller gets a package only once that has succeeded. After that, block queries first turn
 * the index into a table entry, then add the caller's offset to that entry's file position and go
 * through one common read. Closing ends the package's life, and its pointer must not be used
 * afterwards.
 */
#include "plugins/importer/package_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "big_endian.h"
#include "core/carf/carf_header.h"
#include "core/carf/carf_source.h"
#include "platform/win32.h"

namespace {

constexpr size_t kBlockCountOffset = 44;
// The start of the file is read at once and reads inside it are answered from memory: the header, the
// block table and a description usually lie there, and each read of the file costs a seek and a read.
constexpr uint64_t kHeadBytes = 64u << 10;

// Entries are kept decoded, and both offsets count from the start of the file, so they can be
// passed to Read directly.
struct PackageBlockEntry {
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint32_t attributeOffset = 0;
    uint32_t attributeSize = 0;
};

}  // namespace

struct PackageFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::unique_ptr<carf::FileSource> source;
    std::vector<PackageBlockEntry> blocks;
    std::unique_ptr<uint8_t[]> head;  // the file's first bytes, not zero-filled before the read
    size_t headSize = 0;

    // Closes the file on the early returns of PackageFile_Open. PackageFile_Close marks the handle
    // invalid beforehand so that it is not closed twice.
    ~PackageFile()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }

    // Only a range lying wholly inside the head is copied from memory; one that crosses its end is
    // read from the file in full. With a head of 65536 bytes, 100 bytes at offset 65500 would end
    // at 65600, so all of them come from the file. Until headSize is set the head counts as empty.
    bool Read(uint64_t offset, void* buffer, uint32_t length)
    {
        if (buffer == nullptr)
            return false;
        if (carf::RangeWithin(offset, length, headSize)) {
            if (length != 0)
                std::memcpy(buffer, head.get() + offset, length);
            return true;
        }
        return source->ReadAt(offset, buffer, length);
    }

    // The returned pointer stays valid for the life of the package, since the table is sized only
    // while opening.
    const PackageBlockEntry* Block(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < blocks.size() ? &blocks[static_cast<size_t>(index)]
                                                                         : nullptr;
    }
};

// The result is cleared first and set only after the last block header is decoded, so a failure
// past that point leaves null. The unique_ptr frees the record and its handle on each early
// return.
HRESULT PackageFile_Open(const char* path, PackageFile** out)
{
    if (out == nullptr)
        return E_FAIL;
    *out = nullptr;
    if (path == nullptr)
        return E_FAIL;
    auto package = std::make_unique<PackageFile>();
    package->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (package->file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    package->source = std::make_unique<carf::FileSource>(package->file);
    if (!package->source->Valid())
        return E_FAIL;
    // A file shorter than the head size is held whole: one of 10000 bytes gets a head of 10000
    // bytes.
    const auto headSize = static_cast<size_t>(std::min(package->source->Size(), kHeadBytes));
    package->head.reset(new (std::nothrow) uint8_t[headSize]);
    if (package->head == nullptr || !package->source->ReadAt(0, package->head.get(), headSize))
        return E_FAIL;
    package->headSize = headSize;

    uint8_t header[carf::kHeaderSize];
    if (!package->Read(0, header, sizeof header))
        return E_FAIL;
    // The count is 16 bits wide, so the table can't exceed 65535 entries whatever the file says.
    const uint16_t count = be::Load16(header + kBlockCountOffset);
    // The table is read whole before it is kept, so a file promising more blocks than it holds fails.
    if (!carf::RangeWithin(carf::kHeaderSize, uint64_t{count} * carf::kBlockHeaderSize, package->source->Size()))
        return E_FAIL;
    package->blocks.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t bytes[carf::kBlockHeaderSize];
        if (!package->Read(carf::BlockHeaderOffset(i), bytes, sizeof bytes))
            return E_FAIL;
        carf::BlockHeader block;
        carf::DecodeBlockHeader(bytes, block);
        package->blocks[i] = {block.dataOffset, block.dataLength, block.attributeOffset, block.attributeLength};
    }
    *out = package.release();
    return S_OK;
}

HRESULT PackageFile_Close(PackageFile* package)
{
    if (package == nullptr)
        return E_FAIL;
    // The result is saved because the record that holds the handle is deleted before returning.
    const BOOL closed = CloseHandle(package->file);
    package->file = INVALID_HANDLE_VALUE;
    delete package;
    return closed ? S_OK : E_FAIL;
}

HRESULT PackageFile_GetSize(PackageFile* package, uint32_t* size)
{
    if (package == nullptr || size == nullptr)
        return E_FAIL;
    *size = static_cast<uint32_t>(package->source->Size());
    return S_OK;
}

HRESULT PackageFile_ReadHeader(PackageFile* package, void* buffer, uint32_t length)
{
    return package != nullptr && package->Read(0, buffer, length) ? S_OK : E_FAIL;
}

HRESULT PackageFile_ReadBlockHeader(PackageFile* package, uint32_t offset, void* buffer, uint32_t length,
                                    int32_t block)
{
    if (package == nullptr || package->Block(block) == nullptr)
        return E_FAIL;
    // The offset counts from the start of this block's header, not of the file. The cast keeps the
    // index's value because Block has already refused negative ones.
    return package->Read(carf::BlockHeaderOffset(static_cast<uint64_t>(block)) + offset, buffer, length) ? S_OK
                                                                                                        : E_FAIL;
}

// Answered from the table in memory, without touching the file.
HRESULT PackageFile_GetAttributeSize(PackageFile* package, uint32_t* size, int32_t block)
{
    const PackageBlockEntry* entry = package ? package->Block(block) : nullptr;
    if (entry == nullptr || size == nullptr)
        return E_FAIL;
    *size = entry->attributeSize;
    return S_OK;
}

HRESULT PackageFile_ReadAttribute(PackageFile* package, uint32_t offset, void* buffer, uint32_t length,
                                  int32_t block)
{
    const PackageBlockEntry* entry = package ? package->Block(block) : nullptr;
    if (entry == nullptr)
        return E_FAIL;
    // The sum is made in 64 bits, so it cannot wrap to a position near the start of the file:
    // 0xFFFFFFF0 plus 0x20 gives 0x100000010, not 0x10.
    return package->Read(uint64_t{entry->attributeOffset} + offset, buffer, length) ? S_OK : E_FAIL;
}

HRESULT PackageFile_GetDataSize(PackageFile* package, uint32_t* size, int32_t block)
{
    const PackageBlockEntry* entry = package ? package->Block(block) : nullptr;
    if (entry == nullptr || size == nullptr)
        return E_FAIL;
    *size = entry->dataSize;
    return S_OK;
}

HRESULT PackageFile_ReadData(PackageFile* package, uint32_t offset, void* buffer, uint32_t length, int32_t block)
{
    const PackageBlockEntry* entry = package ? package->Block(block) : nullptr;
    if (entry == nullptr)
        return E_FAIL;
    // Widened before adding for the same reason as in PackageFile_ReadAttribute.
    return package->Read(uint64_t{entry->dataOffset} + offset, buffer, length) ? S_OK : E_FAIL;
}
