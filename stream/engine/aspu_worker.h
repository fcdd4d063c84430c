// The worker-thread protocol shared by the threaded units. The controlling thread (the graph) changes
// the unit's state and parks or wakes the worker; the worker runs one stream per wake-up and then parks
// itself again.
//
// The park handshake: before the worker suspends itself it sets its idle event; a controller that wants
// it to run again first waits for that event and for the thread to be parked in its suspension, and only
// then resumes it. A resumption can therefore never arrive before the suspension it is meant to undo,
// however the threads are scheduled. A Pause suspends the worker from outside (it parks at its next wait
// point); the unit remembers that suspension and undoes it before any other wake-up.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/types.h"
#include "stream/engine/aspu.h"

// The detail numbers a unit reports for each step of the protocol that can fail.
struct AspuWorkerDetails {
    int eventCreate;      // the start event cannot be created
    int eventReset;       // ... cannot be reset
    int threadCreate;     // the worker thread cannot be created
    int workerSignal;     // the worker does not signal within the limit
    int eventResetAfter;  // the event cannot be reset after the worker started
    int resume;           // the worker cannot be resumed by Start
    int suspend1000;      // the worker cannot suspend itself: detail of the 1000 report ...
    int suspend;          // ... and of the 190 report
};

class CAspuWorkerUnit : public CAspu {
public:
    ~CAspuWorkerUnit() override;

    int Open() override;
    int Close() override;
    int Start() override;
    int End() override;
    int Pause() override;
    int Resume() override;
    bool Retire() override;
    void AwaitThreadEnd() override;

    int State() const { return state_.load(); }
    HANDLE WorkerThread() const { return thread_; }
    // True while the worker is parked between streams (test aid).
    bool IsIdle() const;

protected:
    static constexpr DWORD kWorkerSignalMs = 30000;
    static constexpr DWORD kPollMs = 100;
    // What Retire gives a worker that Close already waited for in vain.
    static constexpr DWORD kRetireWaitMs = 3000;

    CAspuWorkerUnit(const AspuWorkerDetails& details, DWORD closeWaitMs) : details_(details), closeWaitMs_(closeWaitMs) {}

    // After the worker has started: the unit's own resources; -1 fails Open (the unit has reported why).
    virtual int OpenResources() { return 0; }
    virtual void CloseResources() {}
    // Start's own preparation, once the worker is parked from its last stream and before the state
    // changes; -1 refuses the start without a report.
    virtual int PrepareStart() { return 0; }
    // One stream, on the worker, entered in state 10; returns when the state is no longer 10 or 30.
    virtual void RunStream() = 0;
    // On the worker right before it parks, and right after it was woken for a stream.
    virtual void OnParking() {}
    virtual void OnWoken() {}
    // Whether End and Start touch the output (units with an output).
    virtual bool HasOutputRing() const { return true; }

    // --- for the worker ---
    bool Working() const
    {
        const int s = state_.load();
        return s == kAspuRunning || s == kAspuPaused;
    }
    // The stream is over: state 20 unless the unit is closing.
    void FinishStream();
    // Reports 1000 and the code, empties and ends the output, and finishes the stream.
    void FailStream(int detail1000, int code, int detail);
    void MarkOutputEnd();
    // Waits until `length` bytes fit on the output; false when the stream stopped meanwhile.
    bool WaitForOutputRoom(uint32_t length);
    // Writes the bytes whole to the output once they fit, waiting while the unit works (a pause parks the
    // worker in the wait and keeps the bytes); false when the stream stopped first.
    bool WriteOutput(const void* data, uint32_t length);
    // Waits until the input holds `length` bytes (some data by default) or has ended; false when the
    // stream stopped meanwhile.
    bool WaitForInputData(uint32_t length = 1);

    std::atomic<int> state_{kAspuClosed};

    // Waits for the worker to be parked between streams; false on time-out or when it has ended.
    bool WaitUntilIdle(DWORD timeoutMs);

private:
    static DWORD ThreadMain(void* self);
    void WorkerLoop();
    // Undoes a suspension left by Pause.
    void ReleasePause();
    void ResumeFromIdle();
    bool WakeFromIdle(DWORD timeoutMs);
    void ReleaseThread();

    const AspuWorkerDetails details_;
    const DWORD closeWaitMs_;
    HANDLE thread_ = nullptr;
    HANDLE idle_ = nullptr;  // manual-reset: set by the worker before it parks between streams
    std::atomic<bool> pauseHeld_{false};
    bool stuck_ = false;  // the worker did not end within Close's limit: its resources stay
};
