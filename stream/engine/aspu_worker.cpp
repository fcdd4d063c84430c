#include "stream/engine/aspu_worker.h"

#include <string>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

CAspuWorkerUnit::~CAspuWorkerUnit()
{
    // Last resort for an owner that did not retire the unit (the graph always does, and leaves a unit
    // whose worker does not end allocated): by now the derived part is gone, and freeing the unit under
    // its worker would corrupt memory, so this waits as long as the worker runs.
    if (thread_ && stuck_)
        WaitForSingleObject(thread_, INFINITE);
    ReleaseThread();
}

bool CAspuWorkerUnit::Retire()
{
    if (thread_ && !stuck_)
        Close();
    if (!thread_)
        return true;
    // Close gave up on the worker; it must not outlive the object it runs on.
    if (WaitForSingleObject(thread_, kRetireWaitMs) != WAIT_OBJECT_0) {
        const std::string line = std::string(ClassName()) + " worker does not end: the unit is left to it\n";
        OutputDebugStringA(line.c_str());
        ReportError(190, details_.workerSignal);
        return false;
    }
    stuck_ = false;
    ReleaseThread();
    CloseResources();
    return true;
}

void CAspuWorkerUnit::AwaitThreadEnd()
{
    if (!thread_ || !stuck_)
        return;
    WaitForSingleObject(thread_, INFINITE);
    stuck_ = false;
    ReleaseThread();
    CloseResources();
}

void CAspuWorkerUnit::ReleaseThread()
{
    if (thread_)
        CloseHandle(thread_);
    if (idle_)
        CloseHandle(idle_);
    thread_ = nullptr;
    idle_ = nullptr;
}

bool CAspuWorkerUnit::IsIdle() const { return idle_ && WaitForSingleObject(idle_, 0) == WAIT_OBJECT_0; }

DWORD CAspuWorkerUnit::ThreadMain(void* self)
{
    static_cast<CAspuWorkerUnit*>(self)->WorkerLoop();
    return 0;
}

void CAspuWorkerUnit::WorkerLoop()
{
    for (;;) {
        if (state_.load() == kAspuClosed)
            break;
        OnParking();
        if (Input())
            Input()->Ring().SetConsumerActive(false);
        SetEvent(idle_);
        const DWORD previous = SuspendThread(GetCurrentThread());
        if (previous == static_cast<DWORD>(-1) || previous > MAXIMUM_SUSPEND_COUNT) {
            ReportError(kAspuErrorStreamStop, details_.suspend1000);
            if (HasOutputRing() && Output()) {
                Output()->Reset();
                MarkOutputEnd();
            }
            state_.store(kAspuStopped);
            ReportError(190, details_.suspend);
            break;
        }
        if (state_.load() == kAspuClosed)
            break;
        if (Input())
            Input()->Ring().SetConsumerActive(true);
        OnWoken();
        RunStream();
    }
    OnParking();
    if (Input())
        Input()->Ring().SetConsumerActive(false);
    const std::string line = std::string(ClassName()) + " ExitThread\n";
    OutputDebugStringA(line.c_str());
}

int CAspuWorkerUnit::Open()
{
    Trace("Open");
    const int s = state_.load();
    if (s == kAspuRunning || s == kAspuStopped || s == kAspuPaused) {
        state_.store(kAspuClosed);
        return -1;
    }
    if (thread_) {
        // A worker that Close could not end is still running on this object.
        return -1;
    }
    state_.store(kAspuStopped);
    idle_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!idle_) {
        state_.store(kAspuClosed);
        ReportError(190, details_.eventCreate);
        return -1;
    }
    DWORD id = 0;
    thread_ = CreateThread(nullptr, 0, &CAspuWorkerUnit::ThreadMain, this, 0, &id);
    if (!thread_) {
        state_.store(kAspuClosed);
        ReleaseThread();
        ReportError(190, details_.threadCreate);
        return -1;
    }
    // The worker's first park is the start signal.
    if (WaitForSingleObject(idle_, kWorkerSignalMs) != WAIT_OBJECT_0 || !platform::kernel::WaitUntilThreadParked(thread_)) {
        state_.store(kAspuClosed);
        ReportError(190, details_.workerSignal);
        if (WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0)
            ReleaseThread();
        else
            stuck_ = true;
        return -1;
    }
    if (OpenResources() != 0) {
        state_.store(kAspuClosed);
        WakeFromIdle(closeWaitMs_);
        if (WaitForSingleObject(thread_, closeWaitMs_) == WAIT_OBJECT_0)
            ReleaseThread();
        else
            stuck_ = true;
        return -1;
    }
    return 0;
}

void CAspuWorkerUnit::ReleasePause()
{
    if (pauseHeld_.exchange(false) && thread_)
        ResumeThread(thread_);
}

bool CAspuWorkerUnit::WaitUntilIdle(DWORD timeoutMs)
{
    if (!thread_)
        return false;
    ReleasePause();
    const HANDLE waits[2] = {idle_, thread_};
    if (WaitForMultipleObjects(2, waits, FALSE, timeoutMs) != WAIT_OBJECT_0)
        return false;
    return platform::kernel::WaitUntilThreadParked(thread_);
}

void CAspuWorkerUnit::ResumeFromIdle()
{
    ResetEvent(idle_);
    ResumeThread(thread_);
}

bool CAspuWorkerUnit::WakeFromIdle(DWORD timeoutMs)
{
    if (!WaitUntilIdle(timeoutMs))
        return false;
    ResumeFromIdle();
    return true;
}

int CAspuWorkerUnit::Close()
{
    Trace("Close");
    const int s = state_.exchange(kAspuClosed);
    if (s == kAspuClosed && !thread_)
        return 0;
    if (!thread_)
        return 0;
    if (HasOutputRing() && Output())
        Output()->Ring().WakeProducer();
    if (Input())
        Input()->Ring().WakeConsumer();
    WakeFromIdle(closeWaitMs_);
    if (WaitForSingleObject(thread_, closeWaitMs_) != WAIT_OBJECT_0) {
        // Freeing what the worker may still touch would corrupt memory: keep it until the worker ends.
        stuck_ = true;
        return -1;
    }
    ReleaseThread();
    CloseResources();
    return 0;
}

int CAspuWorkerUnit::Start()
{
    Trace("Start");
    if (state_.load() != kAspuStopped)
        return -1;
    // The worker must be parked from its last stream before the next is prepared and the output emptied:
    // after End it may still be inside that stream (a codec batch, a file read), on the state that
    // PrepareStart sets up anew, and on its way out it ends what the stream had begun.
    if (!WaitUntilIdle(kWorkerSignalMs)) {
        ReportError(190, details_.resume);
        return -1;
    }
    // So must the unit that reads the output (the graph starts the producer first): emptied under a
    // reader still on its way out of its last stream, the output would hand that reader the next
    // stream's first bytes, and the reader's next stream would begin in the middle of a frame.
    if (HasOutputRing() && Output() && !Output()->Ring().WaitConsumerIdle(kWorkerSignalMs)) {
        ReportError(190, details_.resume);
        return -1;
    }
    if (PrepareStart() != 0)
        return -1;
    int expected = kAspuStopped;
    if (!state_.compare_exchange_strong(expected, kAspuRunning))
        return -1;
    if (HasOutputRing() && Output())
        Output()->Reset();
    ResumeFromIdle();
    return 0;
}

int CAspuWorkerUnit::End()
{
    Trace("End");
    int s = state_.load();
    for (;;) {
        if (s == kAspuStopped)
            return 0;
        if (s == kAspuClosed)
            return -1;
        if (state_.compare_exchange_weak(s, kAspuStopped))
            break;
    }
    ReleasePause();
    if (HasOutputRing() && Output()) {
        MarkOutputEnd();
        Output()->Ring().WakeProducer();
    }
    if (Input())
        Input()->Ring().WakeConsumer();
    return 0;
}

int CAspuWorkerUnit::Pause()
{
    Trace("Pause");
    int expected = kAspuRunning;
    if (!state_.compare_exchange_strong(expected, kAspuPaused))
        return -1;
    if (!pauseHeld_.exchange(true)) {
        const DWORD previous = SuspendThread(thread_);
        if (previous == static_cast<DWORD>(-1) || previous > MAXIMUM_SUSPEND_COUNT) {
            pauseHeld_.store(false);
            return -1;
        }
    }
    return 0;
}

int CAspuWorkerUnit::Resume()
{
    Trace("Resume");
    int expected = kAspuPaused;
    if (!state_.compare_exchange_strong(expected, kAspuRunning))
        return -1;
    ReleasePause();
    return 0;
}

void CAspuWorkerUnit::FinishStream()
{
    int s = state_.load();
    while ((s == kAspuRunning || s == kAspuPaused || s == kAspuDraining) && !state_.compare_exchange_weak(s, kAspuStopped)) {
    }
}

void CAspuWorkerUnit::MarkOutputEnd()
{
    if (Output())
        Output()->MarkEnd();
}

void CAspuWorkerUnit::FailStream(int detail1000, int code, int detail)
{
    ReportError(kAspuErrorStreamStop, detail1000);
    if (Output()) {
        Output()->Reset();
        MarkOutputEnd();
    }
    FinishStream();
    ReportError(code, detail);
}

bool CAspuWorkerUnit::WaitForOutputRoom(uint32_t length)
{
    CAspRingBuffer& ring = Output()->Ring();
    while (Working()) {
        platform::kernel::WaitPoint();
        if (ring.WaitForRoom(length, kPollMs))
            return Working();
    }
    return false;
}

bool CAspuWorkerUnit::WaitForInputData(uint32_t length)
{
    CAspRingBuffer& ring = Input()->Ring();
    while (Working()) {
        platform::kernel::WaitPoint();
        if (ring.WaitForBytes(length, kPollMs))
            return Working();
    }
    return false;
}

bool CAspuWorkerUnit::WriteOutput(const void* data, uint32_t length)
{
    if (length == 0)
        return true;
    while (WaitForOutputRoom(length)) {
        int written = 0;
        Output()->Write(length, &written, data);
        if (written == static_cast<int>(length))
            return true;
    }
    return false;
}
