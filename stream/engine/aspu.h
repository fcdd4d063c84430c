// The processing unit contract. A graph builds a chain of units joined by rings, sets their callbacks and
// parameters, and drives them through Open, Start, Pause/Resume, End and Close (answers 0 or -1). Most
// units work on a worker thread of their own (aspu_worker.h); their reports reach the graph through the
// two callbacks, on the thread that reports.
#pragma once

#include <atomic>
#include <cstdint>

class CAspBuffer;

// Unit type numbers, as the graph templates name them.
enum AspuType : int {
    kAspuWaveOut = 4,
    kAspuDigCDRipper = 5,
    kAspuCDPlayer = 6,
    kAspuFileWriter = 7,
    kAspuZovFileReader = 10,
    kAspuMp3Decoder = 13,
    kAspuMp3FileReader = 14,
    kAspuPcmFreqConverter = 16,
    kAspuAnaCDRipper = 19,
    kAspuSdWriter = 22,
    kAspuSdTrackDecoder = 23,
    kAspuSdDecoder = 24,
    kAspuZovDecoder = 25,
    kAspuZovEncoder = 26,
    kAspuMp3FrameValidator = 30,
    kAspuZovMp3Decoder = 31,
    kAspuPushSource = 34,
    kAspuWaveReader = 35,
};

// The state each threaded unit keeps.
enum AspuState : int {
    kAspuRunning = 10,
    kAspuStopped = 20,  // opened, or stopped: the worker is parked
    kAspuPaused = 30,
    kAspuClosed = 40,   // the initial state
    kAspuDraining = 50, // input exhausted, or an end not yet taken up by the worker
};

// Codes of the status callback and what their value points to.
enum AspuStatus : int {
    kAspuStatusFinished = 10,     // null
    kAspuStatusTrackChanged = 20, // int: the new track number
    kAspuStatusPosition = 30,     // int: milliseconds
    kAspuStatusProgress = 40,     // int
    kAspuStatusBytesWritten = 50, // uint32_t: total so far
    kAspuStatusStopped = 60,
    kAspuStatusDrained = 70,      // null: the producer declared its end
    kAspuStatusBlockQueued = 80,  // WAVEHDR*
    kAspuStatusText = 100,        // const char*
};

// The error code every unit reports first before an error that ends its stream; its graph then forwards
// no further status of that run.
constexpr int kAspuErrorStreamStop = 1000;

using AspuStatusCallback = void (*)(int code, const void* value, intptr_t user);
using AspuErrorCallback = void (*)(int code, const char* text, intptr_t user);

// "(type,detail) \n": the text every unit error carries.
struct AspuErrorText {
    char text[24];
    AspuErrorText(int type, int detail);
};

class CAspu {
public:
    static constexpr int kMaxBuffers = 4;

    virtual ~CAspu() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int Start() = 0;
    virtual int End() = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int Seek() { return 0; }
    // values[i] points to an int for ordinary parameters, or is itself the FILE* or receiving int*.
    virtual int SetParam(int count, const int ids[], void* values[]) = 0;
    virtual int SetErrCallback(AspuErrorCallback callback, intptr_t user);
    virtual int SetStatusCallback(AspuStatusCallback callback, intptr_t user);
    virtual int SetEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter);
    virtual int EnableEffects(int on);
    // Before the unit is destroyed, while it is whole (a base destructor comes too late): closes a unit
    // its owner left open and waits, with a limit on the layer's clock, for a thread that outlived
    // Close's limit. False when a thread of the unit still runs on it: that is reported as an error, and
    // the owner must leave the unit and the rings it uses allocated for good (and detach its callbacks),
    // since freeing them would pull the memory from under the thread.
    virtual bool Retire() { return true; }
    // For an owner whose memory the unit's thread writes into (the values its parameters point at): after
    // Close, waits without a limit for a thread that outlived Close's limit (it has been told to stop),
    // then releases it, so that the unit can open again. Returns at once when no thread is left.
    virtual void AwaitThreadEnd() {}
    // Stops the unit's reports from reaching the callbacks' owner (a unit left to a thread that runs on).
    void DetachCallbacks();

    int AddInput(CAspBuffer* buffer);
    int AddOutput(CAspBuffer* buffer);

    virtual int Type() const = 0;
    virtual const char* ClassName() const = 0;

protected:
    CAspu() = default;
    CAspu(const CAspu&) = delete;
    CAspu& operator=(const CAspu&) = delete;

    CAspBuffer* Input() const { return inputs_[0]; }
    CAspBuffer* Output() const { return outputs_[0]; }

    void ReportStatus(int code, const void* value) const;
    void ReportError(int code, int detail) const;
    // Code 1000 with the detail, then the real code with its own detail.
    void ReportStreamError(int detail1000, int code, int detail) const;
    // "<class> ASPU <operation>\n" on the debugger output.
    void Trace(const char* operation) const;

    // Ints and pointers out of a SetParam list.
    static int IntAt(void* const values[], int i) { return values[i] ? *static_cast<const int*>(values[i]) : 0; }

private:
    CAspBuffer* inputs_[kMaxBuffers] = {};
    CAspBuffer* outputs_[kMaxBuffers] = {};
    int inputCount_ = 0;
    int outputCount_ = 0;
    // Atomic: DetachCallbacks clears them while a unit's thread may report.
    std::atomic<AspuStatusCallback> statusCallback_{nullptr};
    intptr_t statusUser_ = 0;
    std::atomic<AspuErrorCallback> errorCallback_{nullptr};
    intptr_t errorUser_ = 0;
};
