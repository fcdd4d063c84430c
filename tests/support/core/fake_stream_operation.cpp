/*
 * Stands in for a playing stream: Make sets the kind and script, Init or SetEventSink stores the
 * sink, and Play records its arguments and sends the whole script before it returns. Without a
 * sink at that moment the notices are dropped. The playing and paused flags are independent, so
 * Stop leaves a pause in place.
 */
#include "tests/support/core/fake_stream_operation.h"

#include <cstring>

#include "core/util/bstr_text.h"
#include "event_manager.h"

namespace test_support {

FakeStreamOperation* FakeStreamOperation::Make(int32_t kind, std::vector<ScriptedNotice> script)
{
    auto* operation = new FakeStreamOperation();
    operation->kind_ = kind;
    operation->script = std::move(script);
    // This reference belongs to the caller, who must release it.
    operation->AddRef();
    return operation;
}

HRESULT FakeStreamOperation::Init(const char* text, IEventManager* sink, int32_t)
{
    sink_ = sink;
    description = text != nullptr ? text : "";
    return S_OK;
}

HRESULT FakeStreamOperation::Play(const char* reference, int32_t startTime, int32_t, int32_t, int32_t)
{
    playedReference = reference != nullptr ? reference : "";
    playedFrom = startTime;
    // Set before the replay, so a sink that asks IsPlaying inside a notice gets 1. It stays set
    // after the last notice, until Stop.
    playing = true;
    if (sink_ != nullptr) {
        for (const ScriptedNotice& notice : script)
            sink_->OnNotify(notice.type, notice.code, notice.value, notice.extra);
    }
    return S_OK;
}

HRESULT FakeStreamOperation::IsPlaying(int32_t* out)
{
    *out = playing ? 1 : 0;
    return S_OK;
}

HRESULT FakeStreamOperation::IsPaused(int32_t* out)
{
    *out = paused ? 1 : 0;
    return S_OK;
}

HRESULT FakeStreamOperation::TogglePause()
{
    paused = !paused;
    return S_OK;
}

HRESULT FakeStreamOperation::Stop()
{
    playing = false;
    return S_OK;
}

HRESULT FakeStreamOperation::SetEventSink(IEventManager* sink)
{
    sink_ = sink;
    return S_OK;
}

HRESULT FakeStreamOperation::GetEventSink(IEventManager** out)
{
    *out = sink_;
    // No reference is added for the caller.
    return S_OK;
}

HRESULT FakeStreamOperation::GetKind(int32_t* out)
{
    *out = kind_;
    return S_OK;
}

HRESULT FakeStreamOperation::GetDescription(BSTR* out)
{
    *out = zov::NarrowToBstr(description);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeStreamOperation::GetContentId(uint8_t out[32])
{
    std::memset(out, 0, 32);
    return S_OK;
}

}  // namespace test_support
