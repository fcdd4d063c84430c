// A stream operation of the tests: Play replays a script of stream notices to its event sink, in order,
// on the calling thread (the GUI thread, as the real operations' callback window does).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "null_stream_operation.h"

namespace test_support {

struct ScriptedNotice {
    int32_t type;  // AspStreamEvent
    intptr_t code;
    int32_t value;
    int32_t extra;
    bool operator==(const ScriptedNotice&) const = default;
};

class FakeStreamOperation final : public NullStreamOperation {
public:
    static FakeStreamOperation* Make(int32_t kind, std::vector<ScriptedNotice> script);

    HRESULT Init(const char* description, IEventManager* sink, int32_t) override;
    HRESULT Play(const char* reference, int32_t startTime, int32_t, int32_t, int32_t) override;
    HRESULT IsPlaying(int32_t* out) override;
    HRESULT IsPaused(int32_t* out) override;
    HRESULT TogglePause() override;
    HRESULT Stop() override;
    HRESULT SetEventSink(IEventManager* sink) override;
    HRESULT GetEventSink(IEventManager** out) override;
    HRESULT GetKind(int32_t* out) override;
    HRESULT GetDescription(BSTR* out) override;
    HRESULT GetContentId(uint8_t out[32]) override;
    void Close() override { closed = true; }

    std::vector<ScriptedNotice> script;
    std::string description;
    std::string playedReference;
    int32_t playedFrom = 0;
    bool playing = false;
    bool paused = false;
    bool closed = false;

private:
    int32_t kind_ = 0;
    IEventManager* sink_ = nullptr;  // no reference
};

}  // namespace test_support
