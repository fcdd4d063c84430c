// What every stream operation shares: the object base, its label in the content library's name registry,
// the process-wide event sink, the notices it gives the event manager, the engine callbacks through the
// callback window, and the process-wide engine of its class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "event_manager.h"
#include "stream/engine/stream_engine.h"
#include "stream/module/module_lock.h"
#include "stream/operations/callback_window.h"

namespace asp {

// Results of the subsystem beside the HRESULTs.
constexpr HRESULT kEngineCannotOpen = static_cast<HRESULT>(0xA0000000);
constexpr HRESULT kEngineCannotStart = static_cast<HRESULT>(0xA0000001);
constexpr HRESULT kEngineRefusesParameters = static_cast<HRESULT>(0xA0000002);

enum ReleaseReason : int32_t {
    kReleaseOtherTakesTimer = 0,
    kReleaseTimerStoppedByOther = 1,
    kReleaseTimerFired = 2,
    kReleaseNewPlay = 3,
    kReleaseClose = 4,
};

// The engine every operation of one class shares, with the class's current operation (players).
struct ClassEngine : EngineHolder {
    explicit ClassEngine(int graphType) : graphType(graphType) {}
    StreamEngine* Get();
    void Destroy(intptr_t value) override;

    const int graphType;
    StreamEngine* engine = nullptr;
    bool registered = false;
    class CAspOperation* current = nullptr;
};

IEventManager* EventSink();

class CAspOperation : public CZovObject<IAspOperation> {
public:
    HRESULT Init(const char* description, IEventManager* sink, int32_t unused) override;
    HRESULT Play(const char*, int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT Rip(FILE*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                int32_t, const int32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Convert(FILE*, FILE*, int32_t, int32_t, int32_t, const int32_t*) override { return E_NOTIMPL; }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT IsPlaying(int32_t* out) override;
    HRESULT IsPaused(int32_t* out) override;
    HRESULT TogglePause() override;
    HRESULT Stop() override;
    HRESULT SetEventSink(IEventManager* sink) override;
    HRESULT GetEventSink(IEventManager** out) override;
    HRESULT GetKind(int32_t* out) override;
    HRESULT GetDescription(BSTR* out) override;
    HRESULT GetContentId(uint8_t out[32]) override;
    HRESULT GetFormat(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetFormat(int32_t sampleRate, int32_t bits, int32_t channels, int32_t bitRate, int32_t bitRate2) override;
    HRESULT GetOutputLength(int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetUserWord(int32_t word) override;
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT SetSoundEffects(const AspSoundEffects* settings) override;
    HRESULT EnableSoundEffects(int32_t on) override;
    void Close() override;
    StreamEngine* GetEngine() override { return Engine().Get(); }
    void OnFinished(bool abnormal) override;
    void OnPosition(int32_t position) override { FireStreamEvent(kNoticePosition, position, -1); }
    void OnProgress(int32_t value) override { FireStreamEvent(kNoticeProgress, value, -1); }
    void OnSourceDrained() override {}
    int32_t RunError() override { return runError_; }

    // What the callback window does with a unit's status and errors (GUI thread).
    HRESULT FireStreamEvent(int32_t type, int32_t value, int32_t index);
    HRESULT FireErrorEvent(int32_t code, int32_t detail);
    virtual bool IsPlayer() const { return false; }
    // The linger timer's owner releases its engine when the second is over.
    void OnLingerTimer();

protected:
    CAspOperation(int32_t kind);
    ~CAspOperation() override;

    virtual ClassEngine& Engine() = 0;
    void AttachCallbacks(bool on);
    HRESULT OnPlayStarted(int32_t startTime);
    // Open, set and start as a rip or conversion does; E_FAIL for any failure.
    HRESULT RunOnce(int count, const int ids[], void* values[]);
    // Their StopEngine: end, close and detach when started; returns once no unit thread writes into
    // this operation.
    HRESULT StopRunningEngine();
    // Takes this operation's labels out of the name registries Init entered them in, each only while it
    // still names this operation.
    void UnregisterLabels();

    struct FormatOverride {
        bool set = false;
        int32_t sampleRate = 0, bits = 0, channels = 0, bitRate = 0, bitRate2 = 0;
    };

    const int32_t kind_;
    std::string description_;
    bool active_ = false;
    uint16_t userWord_ = 0;
    FormatOverride format_;
    uint8_t contentId_[32] = {};
    uint64_t number_ = 0;
    int32_t runError_ = 0;
    CallbackPair pair_;
    // Where Init entered a label: the sink whose library holds it. The process-wide sink may have moved on
    // by the time the operation closes, so the label is taken out where it was put.
    struct Registration {
        IEventManager* sink;
        std::string label;
    };
    std::vector<Registration> registrations_;
};

}  // namespace asp
