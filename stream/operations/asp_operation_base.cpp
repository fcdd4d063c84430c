/*
 * Carries out what all stream operations have in common: it drives the engine their class shares,
 * tells the event sink what happens, and keeps their labels in the content library. A run opens
 * the engine, attaches callbacks, hands over parameters and starts; unit reports then travel
 * through the callback window and come back as notices on the GUI thread. The sink is one pointer
 * for all operations, so the latest Init or SetEventSink decides where notices go. Close must come
 * before destruction, because the base destructor neither stops the engine nor removes labels.
 */
#include "stream/operations/asp_operation_base.h"

#include <algorithm>
#include <cstring>

#include "content_library.h"
#include "core/util/bstr_text.h"
#include "event_manager_events.h"

namespace asp {
namespace {

// One sink for every operation, replaced by each Init and SetEventSink (GUI thread).
IEventManager* g_sink = nullptr;

constexpr const char* kErrorText = "ASP DLL Error!";

}  // namespace

IEventManager* EventSink()
{
    return g_sink;
}

// Builds the engine on first use and enters this holder once in the module's registry. Destroy
// resets both marks, so the next Get after the last object is gone builds and registers afresh.
StreamEngine* ClassEngine::Get()
{
    if (engine == nullptr)
        engine = new StreamEngine(graphType);
    if (!registered) {
        RegisterEngineHolder(this, 0);
        registered = true;
    }
    return engine;
}

void ClassEngine::Destroy(intptr_t)
{
    if (engine != nullptr) {
        engine->End();
        engine->Close();
        delete engine;
    }
    engine = nullptr;
    registered = false;
    // A bare pointer to an operation, which must not survive into the next engine's life.
    current = nullptr;
}

CAspOperation::CAspOperation(int32_t kind) : kind_(kind)
{
    LockModule();
    // The number stands for this operation in callbacks and queued messages, so these need no
    // pointer to it.
    number_ = RegisterLiveOperation(this);
}

// The derived part is already gone here, so nothing that needs the virtual Engine() may be called.
// UnlockModule comes last because, for the last live object, it destroys the registered engines.
CAspOperation::~CAspOperation()
{
    UnregisterLiveOperation(number_);
    ForgetLingerOwner(this);
    UnlockModule();
}

HRESULT CAspOperation::Init(const char* description, IEventManager* sink, int32_t)
{
    g_sink = sink;
    description_ = description ? description : "";
    std::memset(contentId_, 0, sizeof contentId_);
    IContentLibrary* library = nullptr;
    if (sink != nullptr && sink->GetLibrary(&library) == S_OK && library != nullptr) {
        library->RegisterName(reinterpret_cast<intptr_t>(this), description_.c_str());
        // Repeating Init with the same sink and label keeps one record; a new label adds a second.
        // The sink is held as a bare pointer and called again in UnregisterLabels, so it must
        // still exist then.
        const bool known = std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
            return r.sink == sink && r.label == description_;
        });
        if (!known)
            registrations_.push_back({sink, description_});
    }
    return S_OK;
}

HRESULT CAspOperation::IsPlaying(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = active_ ? 1 : 0;
    return S_OK;
}

HRESULT CAspOperation::IsPaused(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Reads the field rather than calling GetEngine, so that asking does not build an engine; no
    // engine counts as not paused.
    StreamEngine* engine = Engine().engine;
    *out = engine != nullptr && engine->IsPaused() ? 1 : 0;
    return S_OK;
}

HRESULT CAspOperation::TogglePause()
{
    StreamEngine* engine = GetEngine();
    if (engine->IsPaused()) {
        engine->Resume();
        // The last argument is the notice's index: 6 after a resume, 5 after a pause. Neither is
        // -1, so no current index is looked up.
        FireStreamEvent(kNoticePlayState, 0, 6);
    } else {
        engine->Pause();
        FireStreamEvent(kNoticePlayState, 0, 5);
    }
    return S_OK;
}

HRESULT CAspOperation::Stop()
{
    active_ = false;
    return StopEngine();
}

HRESULT CAspOperation::SetEventSink(IEventManager* sink)
{
    g_sink = sink;
    return S_OK;
}

HRESULT CAspOperation::GetEventSink(IEventManager** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = g_sink;
    return S_OK;
}

HRESULT CAspOperation::GetKind(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = kind_;
    return S_OK;
}

HRESULT CAspOperation::GetDescription(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = zov::NarrowToBstr(description_);
    return S_OK;
}

HRESULT CAspOperation::GetContentId(uint8_t out[32])
{
    if (out == nullptr)
        return E_POINTER;
    std::memcpy(out, contentId_, sizeof contentId_);
    return S_OK;
}

HRESULT CAspOperation::SetFormat(int32_t sampleRate, int32_t bits, int32_t channels, int32_t bitRate,
                                 int32_t bitRate2)
{
    format_ = {true, sampleRate, bits, channels, bitRate, bitRate2};
    return S_OK;
}

HRESULT CAspOperation::SetUserWord(int32_t word)
{
    // Keeps the low 16 bits: 0x12345 is stored as 0x2345.
    userWord_ = static_cast<uint16_t>(word);
    return S_OK;
}

HRESULT CAspOperation::SetSoundEffects(const AspSoundEffects* settings)
{
    if (settings == nullptr)
        return E_POINTER;
    // Applies to the engine shared by the class, not just to this operation, and builds it if
    // there is none yet.
    GetEngine()->SetSoundEffects(settings->bands, settings->reverbPreset, settings->reverbLevel,
                                 settings->surroundFilter);
    return S_OK;
}

HRESULT CAspOperation::EnableSoundEffects(int32_t on)
{
    GetEngine()->EnableSoundEffects(on);
    return S_OK;
}

// The order matters: the run is stopped before this operation's queued messages are purged, so
// that reports from the stopping units are removed too.
void CAspOperation::Close()
{
    Stop();
    StopLingerTimer(this);
    ReleaseEngine(kReleaseClose);
    PurgeMessagesOf(number_);
    if (g_sink != nullptr)
        g_sink->NotifyOperation(nullptr);
    UnregisterLabels();
}

void CAspOperation::UnregisterLabels()
{
    // A label that now names another operation (one that took it over after this one's entry went) is
    // left alone: removing it would leave that operation's track without its stream.
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    for (const Registration& registration : registrations_) {
        IContentLibrary* library = nullptr;
        if (registration.sink->GetLibrary(&library) != S_OK || library == nullptr)
            continue;
        intptr_t found = 0;
        if (library->FindName(registration.label.c_str(), &found) == S_OK && found == self)
            library->UnregisterName(self, registration.label.c_str());
    }
    // Emptied so that a second call does not go back to the sinks.
    registrations_.clear();
}

void CAspOperation::AttachCallbacks(bool on)
{
    StreamEngine* engine = GetEngine();
    if (on) {
        // Filled before the callbacks are set, since a unit may report at once. The engine gets
        // the address of this member, so the operation has to outlive the attachment.
        pair_ = {CallbackWindow(), number_};
        engine->SetStatusCallback(&PostStatusCallback, reinterpret_cast<intptr_t>(&pair_));
        engine->SetErrCallback(&PostErrorCallback, reinterpret_cast<intptr_t>(&pair_));
    } else {
        engine->SetStatusCallback(nullptr, 0);
        engine->SetErrCallback(nullptr, 0);
        if (g_sink != nullptr)
            g_sink->SetPlayState(3);
    }
}

HRESULT CAspOperation::FireStreamEvent(int32_t type, int32_t value, int32_t index)
{
    if (g_sink == nullptr)
        return E_NOTIMPL;
    // An index of -1 means the current one, counted from 1: a current index of 4 is sent as 5.
    // Note that OnNotify takes index before value, the reverse of this method.
    if (index == -1) {
        int32_t current = 0;
        g_sink->GetCurrentIndex(&current);
        index = current + 1;
    }
    return g_sink->OnNotify(type, index, value, 0);
}

HRESULT CAspOperation::FireErrorEvent(int32_t code, int32_t detail)
{
    // The first error of a run is kept, even without a sink: 7 followed by 9 leaves 7. RunOnce
    // sets it back to 0.
    if (runError_ == 0)
        runError_ = code;
    if (g_sink == nullptr)
        return E_FAIL;
    AspErrorEvent record{code, detail, zov::NarrowToBstr(kErrorText)};
    const HRESULT result = g_sink->FireEvent(kEventError, &record);
    // The text lives only as long as the FireEvent call; a receiver that wants it later needs its
    // own copy.
    SysFreeString(record.text);
    return result;
}

HRESULT CAspOperation::OnPlayStarted(int32_t startTime)
{
    active_ = true;
    if (g_sink == nullptr)
        return E_NOTIMPL;
    g_sink->NotifyOperation(this);
    return g_sink->OnNotify(kNoticePlayState, 1, startTime, 0);
}

void CAspOperation::OnFinished(bool abnormal)
{
    if (IsPlayer())
        active_ = false;
    if (g_sink == nullptr)
        return;
    if (IsPlayer())
        g_sink->OnNotify(kNoticePlayState, abnormal ? 3 : 2, 0, 0);
    else
        g_sink->OnNotify(kNoticeFinished, abnormal ? 2 : 3, 0, 0);
    g_sink->NotifyOperation(nullptr);
}

void CAspOperation::OnLingerTimer()
{
    ReleaseEngine(kReleaseTimerFired);
    StopLingerTimer(this);
}

HRESULT CAspOperation::RunOnce(int count, const int ids[], void* values[])
{
    StreamEngine* engine = GetEngine();
    runError_ = 0;
    if (engine->Open() != 0) {
        engine->Close();
        return E_FAIL;
    }
    // Attached before the parameters are set, so that errors raised by SetParam or Start already
    // reach this operation.
    AttachCallbacks(true);
    bool started = false;
    if (engine->SetParam(count, ids, values) == 0) {
        started = engine->Start() == 0;
        // A failed Start may leave some units running, so they are ended; refused parameters skip
        // this, as nothing was started.
        if (!started)
            engine->End();
    }
    if (!started) {
        AttachCallbacks(false);
        engine->Close();
        // The caller may release the operation after E_FAIL, so no unit thread may still hold
        // pointers into it.
        engine->AwaitUnitThreads();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CAspOperation::StopRunningEngine()
{
    StreamEngine* engine = GetEngine();
    // When the engine is not started, nothing is closed or detached and the result is still S_OK.
    if (engine->IsStarted()) {
        engine->End();
        engine->Close();
        // The units were handed pointers to this operation's members: it may be released only once
        // their threads are gone, also when one outlived Close's limit.
        engine->AwaitUnitThreads();
        AttachCallbacks(false);
    }
    return S_OK;
}

}  // namespace asp
