// A rip or conversion operation for the job tests: it records how the job drives it, and Rip or Convert
// appends a fixed payload to the output at once, as the writer unit would over time.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/jobs/stream_operation_maker.h"
#include "tests/support/core/null_stream_operation.h"

namespace jobs_test {

struct OperationLog {
    std::vector<int> ordinals;  // made, in order
    std::string description;
    std::vector<int32_t> ripArgs;      // all twelve integers after the output
    const int32_t* settings = nullptr;
    std::vector<int32_t> convertArgs;  // input size, format value, progress code
    const int32_t* bitRate = nullptr;
    long inputPosition = -1;           // of the input when Convert was called
    int stops = 0;
    int closes = 0;
    int alive = 0;
};

class JobOperationDouble final : public test_support::NullStreamOperation {
public:
    JobOperationDouble(OperationLog& log, std::vector<uint8_t> payload) : log_(log), payload_(std::move(payload))
    {
        ++log_.alive;
    }
    ~JobOperationDouble() override { --log_.alive; }

    HRESULT Init(const char* description, IEventManager*, int32_t) override
    {
        log_.description = description;
        return S_OK;
    }
    HRESULT Rip(FILE* output, int32_t a, int32_t b, int32_t c, int32_t d, int32_t frames, int32_t pause,
                int32_t track, int32_t first, int32_t last, int32_t deemphasis, int32_t progress,
                const int32_t* settings) override
    {
        log_.ripArgs = {a, b, c, d, frames, pause, track, first, last, deemphasis, progress};
        log_.settings = settings;
        return Append(output);
    }
    HRESULT Convert(FILE* output, FILE* input, int32_t size, int32_t format, int32_t progress,
                    const int32_t* bitRate) override
    {
        log_.convertArgs = {size, format, progress};
        log_.bitRate = bitRate;
        log_.inputPosition = input != nullptr ? std::ftell(input) : -1;
        Append(output);
        return convertResult;
    }
    HRESULT Stop() override
    {
        ++log_.stops;
        return S_OK;
    }
    HRESULT GetContentId(uint8_t* out) override
    {
        std::memset(out, 0x7C, 32);
        return S_OK;
    }
    HRESULT GetFormat(int32_t* rate, int32_t* bitRate, int32_t* channels, int32_t*, int32_t*, int32_t*) override
    {
        *rate = 44100, *bitRate = reportedBitRate, *channels = 2;
        return S_OK;
    }
    HRESULT GetOutputLength(int32_t* count, int32_t* variable) override
    {
        *count = frames, *variable = variableRate;
        return S_OK;
    }
    void Close() override { ++log_.closes; }
    int32_t RunError() override { return runError; }

    HRESULT convertResult = S_OK;
    int32_t runError = 0;  // as though the run had reported this error to the sink
    int32_t reportedBitRate = 128000;
    int32_t frames = 10;
    int32_t variableRate = 0;

private:
    HRESULT Append(FILE* output)
    {
        return std::fwrite(payload_.data(), 1, payload_.size(), output) == payload_.size() ? S_OK : E_FAIL;
    }

    OperationLog& log_;
    std::vector<uint8_t> payload_;
};

// Puts operation doubles in place of the module's factories while it lives; `configure` adjusts each.
class OperationDoubles {
public:
    explicit OperationDoubles(std::vector<uint8_t> payload, std::function<void(JobOperationDouble&)> configure = {})
    {
        zov::UseStreamOperationMaker([this, payload, configure](int ordinal, IAspOperation** out) {
            log.ordinals.push_back(ordinal);
            if (refuse)
                return E_FAIL;
            auto* operation = new JobOperationDouble(log, payload);
            if (configure)
                configure(*operation);
            operation->AddRef();
            *out = operation;
            return S_OK;
        });
    }
    ~OperationDoubles() { zov::UseStreamOperationMaker({}); }

    OperationLog log;
    bool refuse = false;
};

}  // namespace jobs_test
