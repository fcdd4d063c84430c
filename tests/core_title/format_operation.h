// A stream operation that reports a kind and a fixed format (44100 Hz, 16 bits, 2 channels, data offset
// 1234, bit rate 0 and 128000 as the second, as for variable-rate content) and records plays and stops.
#pragma once

#include <string>
#include <vector>

#include "tests/support/core/format_stream_operation.h"

namespace core_title_test {

class FormatOperation final : public test_support::FormatStreamOperation {
public:
    explicit FormatOperation(int32_t kind) : FormatStreamOperation({kind, 44100, 16, 2, 1234, 0, 128000}) {}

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
};

}  // namespace core_title_test
