// A stream operation that reports a content kind and a fixed stream format, and plays nothing: what
// tracks ask of their stream for their content type and format.
#pragma once

#include <cstdint>

#include "tests/support/core/null_stream_operation.h"

namespace test_support {

struct StreamFormat {
    int32_t kind = 1;
    int32_t sampleRate = 44100;
    int32_t bits = 16;
    int32_t channels = 2;
    int32_t dataOffset = 0;
    int32_t rateA = 0;  // constant rate per channel
    int32_t rateB = 0;  // average rate of a variable-rate stream
};

class FormatStreamOperation : public NullStreamOperation {
public:
    explicit FormatStreamOperation(StreamFormat format) : format_(format) {}

    HRESULT GetKind(int32_t* out) override
    {
        *out = format_.kind;
        return S_OK;
    }
    HRESULT GetFormat(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset, int32_t* rateA,
                      int32_t* rateB) override
    {
        *sampleRate = format_.sampleRate;
        *bits = format_.bits;
        *channels = format_.channels;
        *dataOffset = format_.dataOffset;
        *rateA = format_.rateA;
        *rateB = format_.rateB;
        return S_OK;
    }

private:
    StreamFormat format_;
};

}  // namespace test_support
