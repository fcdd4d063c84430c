/*
 * Provides the Win32 thread calls on top of pthreads, keeping each thread's id, exit code,
 * priority and suspend count in a ThreadState. CreateThread lists the new object and hands a
 * StartBlock to ThreadMain, which ties the object to the running thread through t_current; a
 * thread started elsewhere gets its object at its first CurrentThreadState call. When that
 * thread-local record is destroyed, FinishThread marks the state exited and the waiters are told.
 * Suspension only raises a count, and the target parks itself at a wait point. NotifyWaiters takes
 * LayerMutex itself, so it is called after the guard has ended.
 */
#include "platform/kernel/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/kernel/sync.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/thread_state.h"

namespace platform::kernel {
namespace {

// Ids run 260, 264, 268 and so on. WakeSlotOf divides by 4, so threads made one after the other
// sleep on different wake slots.
std::atomic<DWORD> g_nextThreadId{0x104};

std::shared_ptr<ThreadObject> NewThreadObject() {
    auto state = std::make_shared<ThreadState>();
    state->id = g_nextThreadId.fetch_add(4);
    return std::make_shared<ThreadObject>(std::move(state));
}

// The caller must hold its own reference to the object: the list's reference is dropped here, and
// losing the last one would destroy self while it is in use. A second call does nothing.
void FinishThread(ThreadState& self) {
    std::lock_guard<std::mutex> guard(LayerMutex());
    if (self.exited) return;
    self.exited = true;
    auto& started = StartedThreadsLocked();
    started.erase(std::remove_if(started.begin(), started.end(), [&](const auto& t) { return &t->State() == &self; }),
                  started.end());
    // A thread that never had a code stored reports 0. So does one that returns 259 itself, since
    // that value means still running.
    if (self.exitCode == STILL_ACTIVE) self.exitCode = 0;
    AbandonMutexesLocked(self);
    // No NotifyWaiters() here: it would take the lock we hold. Notify after the guard ends.
}

// Ends the layer's record of a thread when the thread ends, however it ends.
struct CurrentThread {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThread() {
        if (!object) return;
        FinishThread(object->State());
        NotifyWaiters();
    }
};
thread_local CurrentThread t_current;

struct StartBlock {
    std::shared_ptr<ThreadObject> object;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

void* ThreadMain(void* raw) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
    // Set before anything asks for the current thread; otherwise CurrentThreadState would make a
    // second object with another id, and the creator's handle would name a state that no thread
    // runs under.
    t_current.object = block->object;
    ThreadState& self = block->object->State();
    WaitPoint();  // a thread created suspended parks here
    DWORD code = block->start(block->parameter);
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        if (self.exitCode == STILL_ACTIVE) self.exitCode = code;
    }
    return nullptr;
}

// A higher priority means a lower nice value: 2 gives -4 and -2 gives 4, while the end points 15
// and -15 are fixed at -10 and 19.
int NiceForPriority(int priority) {
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -10;
    return -priority * 2;
}

}  // namespace

// Hold LayerMutex for the call and for as long as the list is used. The vector is never freed, so
// threads that end while the process exits can still take themselves off it.
std::vector<std::shared_ptr<ThreadObject>>& StartedThreadsLocked() {
    static auto* started = new std::vector<std::shared_ptr<ThreadObject>>;
    return *started;
}

ThreadState& CurrentThreadState() {
    if (!t_current.object) {
        t_current.object = NewThreadObject();
        t_current.object->State().native = pthread_self();
        t_current.object->State().nativeKnown = true;
    }
    return t_current.object->State();
}

std::shared_ptr<KernelObject> CurrentThreadObject() {
    CurrentThreadState();
    return t_current.object;
}

void WaitPoint() {
    ThreadState& self = CurrentThreadState();
    // Most calls find the thread not suspended: a working thread's call takes no lock that its peers'
    // waits and signals take. A suspension counted meanwhile is seen at the next wait point.
    if (self.suspendCount.load() == 0) return;
    // The count is read again under the lock, so a resume that came after the check above simply
    // lets the thread go on.
    std::unique_lock<std::mutex> lock(LayerMutex());
    ParkWhileSuspendedLocked(lock, self);
}

bool WaitUntilThreadParked(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return false;
    ThreadState& state = object->State();
    std::unique_lock<std::mutex> lock(LayerMutex());
    while (!state.parked && !state.exited) WaitForLayerChangeLocked(lock);
    return state.parked;
}

bool WaitUntilThreadBlocked(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return false;
    ThreadState& state = object->State();
    std::unique_lock<std::mutex> lock(LayerMutex());
    while (!state.parked && !state.blocked && !state.exited) WaitForLayerChangeLocked(lock);
    return !state.exited;
}

uint64_t ThreadWakeUps(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return 0;
    std::lock_guard<std::mutex> guard(LayerMutex());
    return object->State().wakeUps;
}

}  // namespace platform::kernel

using namespace platform::kernel;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, DWORD* threadId) {
    if (start == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
    auto object = NewThreadObject();
    ThreadState& state = object->State();
    // Set before the thread exists, so ThreadMain's WaitPoint finds the count at 1 and the start
    // routine cannot run ahead of a ResumeThread.
    if ((flags & CREATE_SUSPENDED) != 0) state.suspendCount = 1;
    HANDLE handle = InsertHandle(object);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so small requests are
    // raised to it; 0 keeps the default size.
    if (stackSize != 0) pthread_attr_setstacksize(&attr, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
    auto* block = new StartBlock{object, start, parameter};
    {
        // Listed before it runs, so that a wait for quiet never misses a thread that is about to start.
        std::lock_guard<std::mutex> guard(LayerMutex());
        StartedThreadsLocked().push_back(object);
    }
    pthread_t native;
    const int rc = pthread_create(&native, &attr, ThreadMain, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // ThreadMain never ran, so its duties fall here: the object leaves the started list, and
        // the block it would have owned is deleted.
        FinishThread(state);
        delete block;
        RemoveHandle(handle);
        return platform::FailWith(platform::ErrorFromErrno(rc), static_cast<HANDLE>(nullptr));
    }
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        state.native = native;
        state.nativeKnown = true;
    }
    if (threadId != nullptr) *threadId = state.id;
    return handle;
}

namespace {
// Exactly one of plain and ex is set. It tells the trampoline which signature to call, and a plain
// routine, which returns nothing, ends with code 0.
struct BeginThreadArgs {
    void (*plain)(void*);
    unsigned (*ex)(void*);
    void* argument;
};
DWORD BeginThreadTrampoline(LPVOID raw) {
    std::unique_ptr<BeginThreadArgs> args(static_cast<BeginThreadArgs*>(raw));
    if (args->plain != nullptr) {
        args->plain(args->argument);
        return 0;
    }
    return args->ex(args->argument);
}
}  // namespace

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument) {
    if (start == nullptr) return static_cast<uintptr_t>(-1);
    auto* args = new BeginThreadArgs{start, nullptr, argument};
    HANDLE h = CreateThread(nullptr, stackSize, BeginThreadTrampoline, args, 0, nullptr);
    if (h == nullptr) {
        // The trampoline frees args only when the thread starts, so after a failed start they are
        // freed here.
        delete args;
        return static_cast<uintptr_t>(-1);
    }
    // _beginthread's handle is closed by the thread's end; callers never close it.
    CloseHandle(h);
    return reinterpret_cast<uintptr_t>(h);
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* argument, unsigned flags,
                         unsigned* threadId) {
    if (start == nullptr) return 0;
    auto* args = new BeginThreadArgs{nullptr, start, argument};
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, stackSize, BeginThreadTrampoline, args, flags, &id);
    if (h == nullptr) {
        delete args;
        return 0;
    }
    if (threadId != nullptr) *threadId = id;
    return reinterpret_cast<uintptr_t>(h);
}

// The start routine does not return to ThreadMain on this path, so the code has to be stored
// before pthread_exit.
void ExitThread(DWORD exitCode) {
    ThreadState& self = CurrentThreadState();
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        self.exitCode = exitCode;
    }
    pthread_exit(nullptr);  // the thread-local record ends the thread's layer state
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

DWORD GetCurrentThreadId() { return CurrentThreadState().id; }

DWORD GetThreadId(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return platform::FailWith(ERROR_INVALID_HANDLE, DWORD{0});
    return object->State().id;
}

// The code may already be stored while the thread is still on its way out; STILL_ACTIVE is
// answered until FinishThread has set exited.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object || exitCode == nullptr) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    std::lock_guard<std::mutex> guard(LayerMutex());
    *exitCode = object->State().exited ? object->State().exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    ThreadState& state = object->State();
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        state.priority = priority;
    }
    // Best effort: raising priority needs privileges the process rarely has; the stored value is kept.
    if (&state == &CurrentThreadState()) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), NiceForPriority(priority));
    }
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return platform::FailWith(ERROR_INVALID_HANDLE, INT_MAX);
    std::lock_guard<std::mutex> guard(LayerMutex());
    return object->State().priority;
}

DWORD SuspendThread(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return platform::FailWith(ERROR_INVALID_HANDLE, static_cast<DWORD>(-1));
    ThreadState& state = object->State();
    DWORD previous;
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        // The answer is the count before the call, so a first suspension gives 0. At 127 the call
        // is refused and the count stays as it was.
        if (state.suspendCount >= static_cast<int>(MAXIMUM_SUSPEND_COUNT)) {
            return platform::FailWith(ERROR_SIGNAL_REFUSED, static_cast<DWORD>(-1));
        }
        previous = static_cast<DWORD>(state.suspendCount++);
    }
    // A thread already blocked in a wait looks again and parks there; a thread that suspends itself
    // stops here, as it would at once on the original platform.
    NotifyWaiters();
    // Comes after the guard has ended, since WaitPoint takes the layer lock itself.
    if (&state == &CurrentThreadState()) WaitPoint();
    return previous;
}

DWORD ResumeThread(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return platform::FailWith(ERROR_INVALID_HANDLE, static_cast<DWORD>(-1));
    ThreadState& state = object->State();
    DWORD previous;
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        previous = static_cast<DWORD>(state.suspendCount);
        if (state.suspendCount > 0) --state.suspendCount;
    }
    // Only the step from 1 to 0 frees the thread. From 2 to 1 it stays parked, so nobody is woken,
    // and a count of 0 is left at 0.
    if (previous == 1) NotifyWaiters();
    return previous;
}
