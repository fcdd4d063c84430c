// A stream operation that reports a kind and a fixed format (44100 Hz, 16 bits, 2 channels, data offset
// 1234, bit rate 0 and 128000 as the second, as for variable-rate content) and records plays and stops.
#pragma once

#include <string>
#include <vector>

#include "asp_operation.h"

namespace core_title_test {

class FormatOperation final : public CZovObject<IAspOperation> {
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

    HRESULT Init(const char*, IEventManager*, int32_t) override { return S_OK; }
    HRESULT Rip(FILE*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                int32_t, const int32_t*) override { return E_NOTIMPL; }
    HRESULT Convert(FILE*, FILE*, int32_t, int32_t, int32_t, const int32_t*) override { return E_NOTIMPL; }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT IsPlaying(int32_t* out) override
    {
        *out = 0;
        return S_OK;
    }
    HRESULT IsPaused(int32_t* out) override
    {
        *out = 0;
        return S_OK;
    }
    HRESULT TogglePause() override { return S_OK; }
    HRESULT SetEventSink(IEventManager*) override { return S_OK; }
    HRESULT GetEventSink(IEventManager**) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetContentId(uint8_t*) override { return E_NOTIMPL; }
    HRESULT SetFormat(int32_t, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT GetOutputLength(int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetUserWord(int32_t) override { return S_OK; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT SetSoundEffects(const AspSoundEffects*) override { return S_OK; }
    HRESULT EnableSoundEffects(int32_t) override { return S_OK; }
    void Close() override {}
    StreamEngine* GetEngine() override { return nullptr; }
    void OnFinished(bool) override {}
    HRESULT StopEngine() override { return S_OK; }
    HRESULT ReleaseEngine(int32_t) override { return S_OK; }
    void OnPosition(int32_t) override {}
    void OnProgress(int32_t) override {}
    void OnSourceDrained() override {}

    std::vector<std::string> played;
    int stops = 0;

private:
    int32_t kind_;
};

}  // namespace core_title_test
