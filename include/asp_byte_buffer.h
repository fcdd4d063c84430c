// The byte buffer the stream processor hands out (its factory export 6): a growable array of bytes.
#pragma once

#include <cstdint>

#include "zov_object.h"

class IAspByteBuffer : public IZovObject {
public:
    virtual HRESULT Reserved1() = 0;  // 0, nothing done
    virtual HRESULT AppendBytes(int32_t ignored, const char* data, int32_t length) = 0;
    virtual HRESULT Reserved2() = 0;  // 0
    // A new BSTR whose byte length is the number of bytes held and whose bytes are those bytes.
    virtual HRESULT GetBytes(BSTR* out) = 0;
};
