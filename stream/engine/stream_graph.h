// A stream graph: the chain of units of one template, the rings between them, and the order in which
// they are opened, started, ended, paused, resumed and closed. The graph passes the units' status and
// errors on to its owner and translates the owner's parameters into each unit's (graph_params.cpp).
//
// Threads: Open, Close, Start, End, Pause, Resume and the error path hold the graph's critical section.
// Unit callbacks arrive on the units' threads; they never wait for the section (a controlling thread may
// hold it while it waits for that very unit): the status path skips ending the others when the section
// is busy (whoever holds it is already driving the units), and the error path leaves its end of the chain
// to the holder, which runs it before it lets go. A run ended by an error finishes abnormally: the owner
// gets the error, then status 10 with the error code as its value, and no further status of that run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/types.h"
#include "platform/kernel/sync.h"
#include "stream/engine/asp_buffer.h"
#include "stream/engine/aspu.h"
#include "stream/engine/graph_templates.h"

enum GraphState : int {
    kGraphBuilt = 100,
    kGraphOpened = 200,
    kGraphStarting = 300,
    kGraphRunning = 301,
    kGraphEnded = 400,
    kGraphClosed = 500,
};

class StreamGraph {
public:
    static constexpr int kMaxUnits = 20;
    static constexpr int kMaxBuffers = 20;
    static constexpr uint32_t kRingBytes = 882000;  // 5 s of 44.1 kHz 16-bit stereo

    // Makes the unit holders of the rows and one buffer per buffer number (several rows may write one).
    explicit StreamGraph(const GraphTemplateRow* rows);
    virtual ~StreamGraph();
    StreamGraph(const StreamGraph&) = delete;
    StreamGraph& operator=(const StreamGraph&) = delete;

    virtual int Open();
    virtual int Close();
    // After Close: waits without a limit for every unit thread that outlived Close's limit, then frees
    // the rings Close had to leave to them. For an owner whose memory the units write into.
    void AwaitUnitThreads();
    virtual int Start();
    virtual int End();
    virtual int Pause();
    virtual int Resume();
    virtual int Seek() { return 0; }
    // Translates the caller's (id, value) list into each unit's; 0, or -1 when the graph refuses its input.
    virtual int SetParam(int count, const int ids[], void* values[]) = 0;
    int SetErrCallback(AspuErrorCallback callback, intptr_t context);
    int SetStatusCallback(AspuStatusCallback callback, intptr_t context);

    // To every unit, last row first.
    int SetEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter);
    int EnableEffects(int on);

    // The play time the graph found in its input while taking its parameters (MP3 graphs), in seconds.
    virtual int MediaSeconds() const { return 0; }

    int State() const { return state_.load(); }
    int UnitCount() const { return unitCount_; }
    CAspu* Unit(int row) const { return row >= 0 && row < unitCount_ ? units_[row].get() : nullptr; }
    CAspBuffer* Buffer(int number) const;

protected:
    // The rows a run drives, in start order (every row unless a graph picks one of several sources).
    virtual int RunRows(int rows[kMaxUnits]) const;

    // Operations on one holder: -1 when the holder has no unit.
    int OpenUnit(int row);
    int CloseUnit(int row);
    int StartUnit(int row);
    int EndUnit(int row);
    int PauseUnit(int row);
    int ResumeUnit(int row);

    // Ends the units from the last row down to the first that the run uses; -1 at the first refusal.
    int EndAll();
    void Lock();
    // Leaves the section after running an end that a unit's error left pending.
    void Unlock();
    // Ends a run under way and closes an open graph; a graph's destructor calls it first (a graph
    // that picks its run's rows calls it from its own, while its RunRows still answers).
    void ShutDown();

    // Passes a list to one unit's SetParam.
    int SetUnitParams(int row, int count, const int ids[], void* values[]);

private:
    static void OnUnitStatus(int code, const void* value, intptr_t context);
    static void OnUnitError(int code, const char* text, intptr_t context);
    void UnitStatus(int code, const void* value);
    void UnitError(int code, const char* text);
    void EndAfterFinish();
    void ReportErrorEnd();

    std::atomic<int> state_{kGraphBuilt};
    std::atomic<bool> errorSeen_{false};
    std::atomic<bool> endPending_{false};
    std::atomic<int> errorEnd_{0};  // the error that ended the run, until the owner has heard of the end
    CRITICAL_SECTION section_{};
    // Makes Unlock's last look at endPending_ and its leave one step against UnitError's store and try.
    std::mutex pendingLock_;
    std::unique_ptr<CAspu> units_[kMaxUnits];
    std::unique_ptr<CAspBuffer> buffers_[kMaxBuffers + 1];  // by number 1-20
    int unitCount_ = 0;
    int bufferCount_ = 0;
    // The owner sets or clears its callbacks while units may still report (after an End, before the
    // Close that joins them): each pair is read and written whole under its lock, and called outside it.
    struct StatusTarget {
        AspuStatusCallback callback = nullptr;
        intptr_t context = 0;
    };
    struct ErrorTarget {
        AspuErrorCallback callback = nullptr;
        intptr_t context = 0;
    };
    StatusTarget OwnerStatus();
    ErrorTarget OwnerError();
    std::mutex ownerLock_;
    StatusTarget ownerStatus_;
    ErrorTarget ownerError_;
};

// The graph of a graph type, or null for a type outside the table.
std::unique_ptr<StreamGraph> CreateStreamGraph(int graphType);
