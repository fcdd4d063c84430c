// How the package importer reads a package: each content plug-in fills these operations (from a package
// file on disk, here) and may look at what the importer finds. Results are HRESULT-style.
#pragma once

#include <cstdint>

#include "platform/types.h"

class IMenuPage;
class ITrack;

class IPackageReader {
public:
    virtual ~IPackageReader() = default;

    virtual HRESULT Reserved0() { return E_NOTIMPL; }
    // The value computed over the descriptor bytes is handed to the package's streams.
    virtual HRESULT CheckDescriptor(const char* path, const uint8_t* descriptor, uint32_t size, int32_t param,
                                    uint32_t audioDataOffset, uint32_t audioDataSize, uint16_t* value) = 0;
    virtual HRESULT OnAudioBlock(const uint8_t* packageId, const uint8_t* blockHeader)
    {
        (void)packageId;
        (void)blockHeader;
        return E_NOTIMPL;
    }
    virtual HRESULT OnPageCreated(IMenuPage* page)
    {
        (void)page;
        return E_NOTIMPL;
    }
    virtual uint32_t GetBlockDataPosition(uint32_t dataOffset, int32_t block)
    {
        (void)block;
        return dataOffset;
    }
    virtual uint32_t GetBlockDataSize(uint32_t dataSize, int32_t block)
    {
        (void)block;
        return dataSize;
    }
    virtual HRESULT OnTrackCreated(ITrack* track)
    {
        (void)track;
        return S_OK;
    }
    virtual HRESULT OpenPackage(const char* path) = 0;
    virtual HRESULT ClosePackage() = 0;
    virtual HRESULT GetPackageSize(uint32_t* size) = 0;
    virtual HRESULT ReadPackageHeader(void* buffer, uint32_t length) = 0;
    virtual HRESULT ReadBlockHeader(void* buffer, uint32_t length, int32_t block) = 0;
    virtual HRESULT GetAttributeSize(uint32_t* size, int32_t block) = 0;
    virtual HRESULT ReadAttribute(uint32_t offset, void* buffer, uint32_t length, int32_t block) = 0;
    virtual HRESULT GetDataSize(uint32_t* size, int32_t block) = 0;
    virtual HRESULT ReadData(uint32_t offset, void* buffer, uint32_t length, int32_t block) = 0;
};
