// Threads: creation, ids, exit, priority, and the cooperative SuspendThread/ResumeThread: a suspended
// thread parks at its next wait point (any wait, Sleep, or a layer call that calls WaitPoint()).
#pragma once

#include <memory>

#include "platform/kernel/handles.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD MAXIMUM_SUSPEND_COUNT = 127;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument);
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                         unsigned flags, unsigned* threadId);
[[noreturn]] void ExitThread(DWORD exitCode);
[[noreturn]] void _endthreadex(unsigned exitCode);
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

namespace platform::kernel {

// Parks the calling thread while it is suspended. Layer calls that are not waits call it so that a
// suspension takes effect at the next one.
void WaitPoint();

// Test aid: blocks until the thread is parked by a suspension (true) or has ended (false).
bool WaitUntilThreadParked(HANDLE thread);
// Test aid: blocks until the thread is parked or blocked in a wait (true) or has ended (false).
bool WaitUntilThreadBlocked(HANDLE thread);
// Test aid: how many times the thread's blocked waits have woken to look again (a change that is not
// theirs should not wake them).
uint64_t ThreadWakeUps(HANDLE thread);

// The calling thread's object (made on first use for threads the layer did not start).
std::shared_ptr<KernelObject> CurrentThreadObject();

}  // namespace platform::kernel
