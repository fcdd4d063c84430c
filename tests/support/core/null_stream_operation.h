// A stream operation that answers every call neutrally: settings are taken, queries the double does
// not model answer E_NOTIMPL, and nothing plays. Test doubles derive from it and override what their
// test needs.
#pragma once

#include <cstdint>

#include "asp_operation.h"

namespace test_support {

// Methods that answer E_NOTIMPL leave their out parameters untouched, so callers must check the
// result before they read them. No state is kept between calls.
class NullStreamOperation : public CZovObject<IAspOperation> {
public:
    // The sink is dropped, so no notice is ever sent; a test that waits for one needs an override.
    HRESULT Init(const char*, IEventManager*, int32_t) override { return S_OK; }
    HRESULT Play(const char*, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    // Neither this nor Convert touches the files passed in; they are still the caller's to close.
    HRESULT Rip(FILE*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                int32_t, const int32_t*) override { return E_NOTIMPL; }
    HRESULT Convert(FILE*, FILE*, int32_t, int32_t, int32_t, const int32_t*) override { return E_NOTIMPL; }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    // Answers 0 even straight after a successful Play, so a loop that polls for the end stops at
    // once.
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
    // Succeeds without effect: IsPaused still answers 0, so a double that models pausing must
    // override both.
    HRESULT TogglePause() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT SetEventSink(IEventManager*) override { return S_OK; }
    HRESULT GetEventSink(IEventManager**) override { return E_NOTIMPL; }
    HRESULT GetKind(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetContentId(uint8_t*) override { return E_NOTIMPL; }
    HRESULT GetFormat(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    // The format is accepted but not kept, and GetFormat still fails afterwards.
    HRESULT SetFormat(int32_t, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT GetOutputLength(int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetUserWord(int32_t) override { return S_OK; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT SetSoundEffects(const AspSoundEffects*) override { return S_OK; }
    HRESULT EnableSoundEffects(int32_t) override { return S_OK; }
    void Close() override {}
    // Null on every call, so code that reaches for the engine must cope with having none.
    StreamEngine* GetEngine() override { return nullptr; }
    void OnFinished(bool) override {}
    HRESULT StopEngine() override { return S_OK; }
    HRESULT ReleaseEngine(int32_t) override { return S_OK; }
    void OnPosition(int32_t) override {}
    void OnProgress(int32_t) override {}
    void OnSourceDrained() override {}
    int32_t RunError() override { return 0; }
};

}  // namespace test_support
