// The engine a stream operation drives: one graph and the opened, started and paused flags. Every
// operation answers the graph's result, -1 without a graph. The flags change before the graph is called,
// also when the graph then fails; the operations undo a failed Open with Close and a failed Start with End.
#pragma once

#include <atomic>
#include <memory>

#include "stream/engine/stream_graph.h"

class StreamEngine {
public:
    explicit StreamEngine(int graphType);
    ~StreamEngine();
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    int Open();
    int Close();
    // After Close: returns once no thread of the graph's units runs any more (see StreamGraph).
    void AwaitUnitThreads();
    int Start();
    int End();
    int Pause();
    int Resume();
    int SetParam(int count, const int ids[], void* values[]);
    int SetStatusCallback(AspuStatusCallback callback, intptr_t context);
    int SetErrCallback(AspuErrorCallback callback, intptr_t context);
    int SetSoundEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter);
    int EnableSoundEffects(int on);

    bool IsStarted() const { return started_; }
    bool IsPaused() const { return paused_; }
    // For an engine that lingers after its stream and is reused: forget the start without ending.
    void ClearStarted() { started_ = false; }

    StreamGraph* Graph() const { return graph_.get(); }

private:
    std::unique_ptr<StreamGraph> graph_;
    bool opened_ = false;
    bool started_ = false;
    bool paused_ = false;
};
