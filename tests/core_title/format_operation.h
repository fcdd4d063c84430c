// A stream operation that reports a kind and a fixed format (44100 Hz, 16 bits, 2 channels, data offset
// 1234, bit rate 0 and 128000 as the second, as for variable-rate content) and records plays and stops.
#pragma once

#include <string>
#include <vector>

#include "tests/support/core/null_stream_operation.h"

namespace core_title_test {

class FormatOperation final : public test_support::NullStreamOperation {
public:
    explicit FormatOperation(int32_t kind) : kind_(kind) {}

    HRESULT GetKind(int32_t* out) override
    {
        *out = kind_;
        return S_OK;
    }
    HRESULT GetFormat(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset, int32_t* bitRate,
                      int32_t* bitRate2) override
    {
        *sampleRate = 44100;
        *bits = 16;
        *channels = 2;
        *dataOffset = 1234;
        *bitRate = 0;
        *bitRate2 = 128000;
        return S_OK;
    }
    HRESULT Play(const char* reference, int32_t startTime, int32_t startAddress, int32_t endTime,
                 int32_t endAddress) override
    {
        played.push_back(std::string(reference) + " " + std::to_string(startTime) + " " +
                         std::to_string(startAddress) + " " + std::to_string(endTime) + " " +
                         std::to_string(endAddress));
        return S_OK;
    }
    HRESULT Stop() override
    {
        ++stops;
        return S_OK;
    }

    std::vector<std::string> played;
    int stops = 0;

private:
    int32_t kind_;
};

}  // namespace core_title_test
