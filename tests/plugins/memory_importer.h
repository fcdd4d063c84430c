// A package importer that reads one package from memory, for the fuzz targets: the importer's whole walk
// over outside bytes, with the core's model objects and no library (nothing is kept).
#pragma once

#include <cstring>
#include <vector>

#include "core/carf/carf_format.h"
#include "core/carf/carf_header.h"
#include "plugins/importer/package_importer.h"

namespace plugins_test {

// Serves the base class's requests from a private copy of the bytes it was built with. Attribute
// and data requests name a block. That block's header is decoded afresh from the copy on each
// call, and it gives the length to report or the base to which the requested offset is added.
// Every read ends in one range-checked copy, so a length claimed by a header is reported as it
// stands and is tested against the real size only when the bytes are asked for.
class MemoryImporter final : public importer::CPackageImporter {
public:
    MemoryImporter(const importer::ModelFactories& model, const uint8_t* data, size_t size)
        : CPackageImporter(model, {}), bytes_(data, data + size)
    {
    }

    HRESULT CheckDescriptor(const char*, const uint8_t*, uint32_t, int32_t, uint32_t, uint32_t, uint16_t*) override
    {
        return S_OK;
    }
    HRESULT OpenPackage(const char*) override { return S_OK; }
    HRESULT ClosePackage() override { return S_OK; }
    HRESULT GetPackageSize(uint32_t* size) override
    {
        *size = static_cast<uint32_t>(bytes_.size());
        return S_OK;
    }
    HRESULT ReadPackageHeader(void* buffer, uint32_t length) override { return Read(0, buffer, length); }
    HRESULT ReadBlockHeader(void* buffer, uint32_t length, int32_t block) override
    {
        return Read(carf::BlockHeaderOffset(static_cast<uint64_t>(block)), buffer, length);
    }
    HRESULT GetAttributeSize(uint32_t* size, int32_t block) override
    {
        carf::BlockHeader header;
        if (!Header(block, header))
            return E_FAIL;
        *size = header.attributeLength;
        return S_OK;
    }
    HRESULT ReadAttribute(uint32_t offset, void* buffer, uint32_t length, int32_t block) override
    {
        carf::BlockHeader header;
        // The base is widened to 64 bits before the addition. With 32 bits, 0xFFFFFFF0 + 0x20
        // would wrap to 0x10 and pass the range check.
        return Header(block, header) ? Read(uint64_t{header.attributeOffset} + offset, buffer, length) : E_FAIL;
    }
    HRESULT GetDataSize(uint32_t* size, int32_t block) override
    {
        carf::BlockHeader header;
        if (!Header(block, header))
            return E_FAIL;
        *size = header.dataLength;
        return S_OK;
    }
    HRESULT ReadData(uint32_t offset, void* buffer, uint32_t length, int32_t block) override
    {
        carf::BlockHeader header;
        return Header(block, header) ? Read(uint64_t{header.dataOffset} + offset, buffer, length) : E_FAIL;
    }

private:
    HRESULT Read(uint64_t offset, void* buffer, uint32_t length)
    {
        // The check comes before the source pointer is formed. A range that does not fit fails
        // whole, and the buffer stays untouched.
        if (!carf::RangeWithin(offset, length, bytes_.size()))
            return E_FAIL;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return S_OK;
    }
    bool Header(int32_t block, carf::BlockHeader& out)
    {
        uint8_t bytes[carf::kBlockHeaderSize];
        // The sign test must come first, since the cast would turn -1 into 2^64 - 1. On failure,
        // out is not written.
        if (block < 0 || Read(carf::BlockHeaderOffset(static_cast<uint64_t>(block)), bytes, sizeof bytes) != S_OK)
            return false;
        carf::DecodeBlockHeader(bytes, out);
        return true;
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace plugins_test
