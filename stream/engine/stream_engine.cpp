/*
 * Guards a stream graph with flags, so that a repeated open, start, pause or their opposites does
 * not reach it twice. Parameters, callbacks and effects pass straight through and leave the flags
 * alone.
 */
#include "stream/engine/stream_engine.h"

StreamEngine::StreamEngine(int graphType) : graph_(CreateStreamGraph(graphType)) {}

StreamEngine::~StreamEngine()
{
    // End comes before Close so that a started run is ended while the graph is still open; each
    // does nothing to the graph when its flag is clear.
    End();
    Close();
}

int StreamEngine::Open()
{
    if (opened_)
        return 0;
    // Set even if the graph fails to open, so another Open answers 0 without trying again until
    // Close clears it.
    opened_ = true;
    return graph_ ? graph_->Open() : -1;
}

int StreamEngine::Close()
{
    if (!opened_)
        return graph_ ? 0 : -1;
    opened_ = false;
    return graph_ ? graph_->Close() : -1;
}

void StreamEngine::AwaitUnitThreads()
{
    if (graph_ && !opened_)
        graph_->AwaitUnitThreads();
}

int StreamEngine::Start()
{
    if (started_)
        return 0;
    started_ = true;
    paused_ = false;
    return graph_ ? graph_->Start() : -1;
}

int StreamEngine::End()
{
    // Cleared before the started check, so no pause outlives an End, even one without a run.
    paused_ = false;
    if (!started_)
        return graph_ ? 0 : -1;
    started_ = false;
    return graph_ ? graph_->End() : -1;
}

int StreamEngine::Pause()
{
    if (paused_)
        return 0;
    paused_ = true;
    return graph_ ? graph_->Pause() : -1;
}

int StreamEngine::Resume()
{
    if (!paused_)
        return 0;
    paused_ = false;
    return graph_ ? graph_->Resume() : -1;
}

int StreamEngine::SetParam(int count, const int ids[], void* values[])
{
    return graph_ ? graph_->SetParam(count, ids, values) : -1;
}

int StreamEngine::SetStatusCallback(AspuStatusCallback callback, intptr_t context)
{
    return graph_ ? graph_->SetStatusCallback(callback, context) : -1;
}

int StreamEngine::SetErrCallback(AspuErrorCallback callback, intptr_t context)
{
    return graph_ ? graph_->SetErrCallback(callback, context) : -1;
}

int StreamEngine::SetSoundEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter)
{
    return graph_ ? graph_->SetEffects(bands, reverbPreset, reverbLevel, surroundFilter) : -1;
}

int StreamEngine::EnableSoundEffects(int on) { return graph_ ? graph_->EnableEffects(on) : -1; }
