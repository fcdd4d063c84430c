#include "stream/engine/stream_graph.h"

#include "platform/win32.h"
#include "stream/engine/aspu_factory.h"

StreamGraph::StreamGraph(const GraphTemplateRow* rows)
{
    InitializeCriticalSection(&section_);
    if (!rows)
        return;
    int rowCount = 0;
    while (rows[rowCount].type != 0 && rowCount < kMaxUnits)
        ++rowCount;
    for (int r = 0; r < rowCount; ++r)
        units_[unitCount_++] = CreateAspu(rows[r].type);
    auto handle = [this](int number) -> CAspBuffer* {
        if (number < 1 || number > kMaxBuffers)
            return nullptr;
        if (!buffers_[number]) {
            buffers_[number] = std::make_unique<CAspBuffer>();
            ++bufferCount_;
        }
        return buffers_[number].get();
    };
    for (int r = 0; r < rowCount; ++r) {
        CAspu* unit = units_[r].get();
        for (int i = 0; i < 4 && rows[r].outputs[i] != 0; ++i) {
            CAspBuffer* buffer = handle(rows[r].outputs[i]);
            if (unit && buffer)
                unit->AddOutput(buffer);
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        CAspu* unit = units_[r].get();
        for (int i = 0; i < 4 && rows[r].inputs[i] != 0; ++i) {
            CAspBuffer* buffer = Buffer(rows[r].inputs[i]);
            if (unit && buffer)
                unit->AddInput(buffer);
        }
    }
    for (int r = 0; r < unitCount_; ++r) {
        if (units_[r]) {
            units_[r]->SetStatusCallback(&StreamGraph::OnUnitStatus, reinterpret_cast<intptr_t>(this));
            units_[r]->SetErrCallback(&StreamGraph::OnUnitError, reinterpret_cast<intptr_t>(this));
        }
    }
}

StreamGraph::~StreamGraph()
{
    ShutDown();
    // Units next, while each is whole and before its rings go: Retire gives a worker that outlived
    // Close a last, limited wait. A unit whose thread still runs is left allocated for good, with every
    // ring (a small leak, against freeing memory under a running thread); its reports no longer reach
    // this graph.
    bool leftRunning = false;
    for (auto& unit : units_) {
        AspuGoing(unit.get());
        if (unit && !unit->Retire()) {
            unit->DetachCallbacks();
            static_cast<void>(unit.release());
            leftRunning = true;
        }
    }
    if (leftRunning)
        for (auto& buffer : buffers_)
            static_cast<void>(buffer.release());
    for (auto& unit : units_)
        unit.reset();
    // A reporting thread may still be on its way out of Unlock: it lets go of this lock last.
    pendingLock_.lock();
    pendingLock_.unlock();
    DeleteCriticalSection(&section_);
}

void StreamGraph::ShutDown()
{
    // An owner that did not end and close: end a run under way and close, so that every worker has
    // ended (or been given up on) before anything is freed.
    const int state = state_.load();
    if (state == kGraphStarting || state == kGraphRunning)
        End();
    if (state != kGraphBuilt && state != kGraphClosed)
        Close();
}

CAspBuffer* StreamGraph::Buffer(int number) const
{
    return number >= 1 && number <= kMaxBuffers ? buffers_[number].get() : nullptr;
}

int StreamGraph::RunRows(int rows[kMaxUnits]) const
{
    for (int r = 0; r < unitCount_; ++r)
        rows[r] = r;
    return unitCount_;
}

int StreamGraph::OpenUnit(int row) { return units_[row] ? units_[row]->Open() : -1; }
int StreamGraph::CloseUnit(int row) { return units_[row] ? units_[row]->Close() : -1; }
int StreamGraph::StartUnit(int row) { return units_[row] ? units_[row]->Start() : -1; }
int StreamGraph::EndUnit(int row) { return units_[row] ? units_[row]->End() : -1; }
int StreamGraph::PauseUnit(int row) { return units_[row] ? units_[row]->Pause() : -1; }
int StreamGraph::ResumeUnit(int row) { return units_[row] ? units_[row]->Resume() : -1; }

int StreamGraph::SetUnitParams(int row, int count, const int ids[], void* values[])
{
    return units_[row] ? units_[row]->SetParam(count, ids, values) : -1;
}

void StreamGraph::Lock() { EnterCriticalSection(&section_); }

void StreamGraph::Unlock()
{
    for (;;) {
        if (endPending_.exchange(false) && state_.load() == kGraphRunning) {
            EndAll();
            state_.store(kGraphEnded);
            ReportErrorEnd();
        }
        // The last look and the leave are one step for a reporting thread (UnitError), so an end it
        // leaves pending is either seen here or finds the section free; nothing of the graph is read
        // after the leave, when its owner may already destroy it.
        std::lock_guard<std::mutex> guard(pendingLock_);
        if (!endPending_.load()) {
            LeaveCriticalSection(&section_);
            return;
        }
    }
}

int StreamGraph::Open()
{
    Lock();
    state_.store(kGraphOpened);
    errorSeen_.store(false);
    errorEnd_.store(0);
    for (int r = 0; r < unitCount_; ++r) {
        if (OpenUnit(r) == -1) {
            for (int u = r - 1; u >= 0; --u)
                CloseUnit(u);
            state_.store(kGraphClosed);
            Unlock();
            return -1;
        }
    }
    for (int n = 1; n <= kMaxBuffers; ++n) {
        if (buffers_[n] && buffers_[n]->Allocate(kRingBytes) == -1) {
            for (int r = 0; r < unitCount_; ++r)
                CloseUnit(r);
            for (int m = n; m >= 1; --m)
                if (buffers_[m])
                    buffers_[m]->FreeStorage();
            state_.store(kGraphClosed);
            Unlock();
            return -1;
        }
    }
    Unlock();
    return 0;
}

int StreamGraph::Close()
{
    Lock();
    state_.store(kGraphClosed);
    endPending_.store(false);
    errorEnd_.store(0);
    // Wake every unit that waits on a ring so that it sees its state change.
    for (int n = 1; n <= kMaxBuffers; ++n)
        if (buffers_[n])
            buffers_[n]->MarkEnd();
    bool stuck = false;
    for (int r = 0; r < unitCount_; ++r)
        if (units_[r] && units_[r]->Close() != 0)
            stuck = true;
    // A worker that could not be stopped may still touch its rings: they go with the graph.
    if (!stuck) {
        for (int n = 1; n <= kMaxBuffers; ++n)
            if (buffers_[n])
                buffers_[n]->FreeStorage();
    }
    LeaveCriticalSection(&section_);
    return 0;
}

void StreamGraph::AwaitUnitThreads()
{
    EnterCriticalSection(&section_);
    if (state_.load() == kGraphClosed) {
        for (int r = 0; r < unitCount_; ++r)
            if (units_[r])
                units_[r]->AwaitThreadEnd();
        for (int n = 1; n <= kMaxBuffers; ++n)
            if (buffers_[n])
                buffers_[n]->FreeStorage();
    }
    LeaveCriticalSection(&section_);
}

int StreamGraph::Start()
{
    Lock();
    state_.store(kGraphStarting);
    int rows[kMaxUnits];
    const int n = RunRows(rows);
    for (int i = 0; i < n; ++i) {
        if (StartUnit(rows[i]) == -1) {
            for (int j = i - 1; j >= 0; --j)
                EndUnit(rows[j]);
            state_.store(kGraphEnded);
            Unlock();
            return -1;
        }
    }
    state_.store(kGraphRunning);
    Unlock();
    return 0;
}

int StreamGraph::EndAll()
{
    int rows[kMaxUnits];
    const int n = RunRows(rows);
    for (int i = n - 1; i >= 0; --i)
        if (EndUnit(rows[i]) == -1)
            return -1;
    return 0;
}

int StreamGraph::End()
{
    Lock();
    state_.store(kGraphEnded);
    endPending_.store(false);
    errorEnd_.store(0);
    const int result = EndAll();
    Unlock();
    return result;
}

int StreamGraph::Pause()
{
    Lock();
    int rows[kMaxUnits];
    const int n = RunRows(rows);
    int result = 0;
    for (int i = n - 1; i >= 0 && result == 0; --i)
        result = PauseUnit(rows[i]);
    Unlock();
    return result;
}

int StreamGraph::Resume()
{
    Lock();
    int rows[kMaxUnits];
    const int n = RunRows(rows);
    int result = 0;
    for (int i = 0; i < n && result == 0; ++i)
        result = ResumeUnit(rows[i]);
    Unlock();
    return result;
}

int StreamGraph::SetErrCallback(AspuErrorCallback callback, intptr_t context)
{
    std::lock_guard<std::mutex> guard(ownerLock_);
    ownerError_ = {callback, context};
    return 0;
}

int StreamGraph::SetStatusCallback(AspuStatusCallback callback, intptr_t context)
{
    std::lock_guard<std::mutex> guard(ownerLock_);
    ownerStatus_ = {callback, context};
    return 0;
}

StreamGraph::StatusTarget StreamGraph::OwnerStatus()
{
    std::lock_guard<std::mutex> guard(ownerLock_);
    return ownerStatus_;
}

StreamGraph::ErrorTarget StreamGraph::OwnerError()
{
    std::lock_guard<std::mutex> guard(ownerLock_);
    return ownerError_;
}

int StreamGraph::SetEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter)
{
    for (int r = unitCount_ - 1; r >= 0; --r)
        if (units_[r])
            units_[r]->SetEffects(bands, reverbPreset, reverbLevel, surroundFilter);
    return 0;
}

int StreamGraph::EnableEffects(int on)
{
    for (int r = unitCount_ - 1; r >= 0; --r)
        if (units_[r])
            units_[r]->EnableEffects(on);
    return 0;
}

void StreamGraph::OnUnitStatus(int code, const void* value, intptr_t context)
{
    reinterpret_cast<StreamGraph*>(context)->UnitStatus(code, value);
}

void StreamGraph::OnUnitError(int code, const char* text, intptr_t context)
{
    reinterpret_cast<StreamGraph*>(context)->UnitError(code, text);
}

void StreamGraph::EndAfterFinish()
{
    // The last unit has finished: the units before it are done with this stream; park them.
    if (!TryEnterCriticalSection(&section_))
        return;  // the holder is driving the units already
    int rows[kMaxUnits];
    const int n = RunRows(rows);
    for (int i = n - 2; i >= 0; --i)
        EndUnit(rows[i]);
    Unlock();
}

void StreamGraph::UnitStatus(int code, const void* value)
{
    if (code == kAspuStatusFinished)
        EndAfterFinish();
    const StatusTarget owner = OwnerStatus();
    if (!owner.callback || errorSeen_.load())
        return;
    owner.callback(code, value, owner.context);
}

void StreamGraph::ReportErrorEnd()
{
    // The units were ended, so none of them reports the end of the run: the owner hears it here, as an
    // abnormal finish (a value other than 10), once and after the error itself.
    int code = errorEnd_.exchange(0);
    const StatusTarget owner = OwnerStatus();
    if (code != 0 && owner.callback)
        owner.callback(kAspuStatusFinished, &code, owner.context);
}

void StreamGraph::UnitError(int code, const char* text)
{
    if (code == kAspuErrorStreamStop) {
        errorSeen_.store(true);
        return;
    }
    const ErrorTarget owner = OwnerError();
    if (owner.callback)
        owner.callback(code, text, owner.context);
    const int state = state_.load();
    if (state == kGraphRunning || state == kGraphStarting) {
        // Ended under the section: here when it is free, else by its holder before it lets go (a Start
        // still under way ends the run as soon as it has set it running).
        errorSeen_.store(true);
        int none = 0;
        errorEnd_.compare_exchange_strong(none, code == kAspuStatusFinished ? -1 : code);
        {
            std::lock_guard<std::mutex> guard(pendingLock_);
            endPending_.store(true);
            if (!TryEnterCriticalSection(&section_))
                return;
        }
        Unlock();
    }
}
