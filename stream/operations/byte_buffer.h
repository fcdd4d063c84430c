// The byte buffer of export 6, and the small file routine the players share.
#pragma once

#include <cstdint>
#include <vector>

#include "asp_byte_buffer.h"

namespace asp {

class CAspByteBuffer final : public CZovObject<IAspByteBuffer> {
public:
    CAspByteBuffer();
    ~CAspByteBuffer() override;

    HRESULT Reserved1() override { return S_OK; }
    HRESULT AppendBytes(int32_t ignored, const char* data, int32_t length) override;
    HRESULT Reserved2() override { return S_OK; }
    HRESULT GetBytes(BSTR* out) override;
    HRESULT GetSize(uint32_t* out) const;

private:
    std::vector<uint8_t> bytes_;
};

// Reads `length` bytes at `offset` of the file into `destination`; a file that cannot be opened leaves it.
void ReadFileRange(const char* path, uint32_t offset, uint32_t length, void* destination);

}  // namespace asp
