// The layer's one clock. GetTickCount, timeGetTime, GetLocalTime/GetSystemTime, Sleep and every wait
// time-out read it. Tests switch to the manual clock, which moves only when they call Advance; listeners
// (timers of the messaging and multimedia services) hear each advance.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/types.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

namespace platform::clock {

// Milliseconds on the tick clock (monotonic).
uint64_t NowMs();
// The wall time as 100-ns units since 1601-01-01 UTC.
uint64_t NowFileTime();

// The manual clock starts at `startMs` on the tick clock and at `startFileTime` on the wall.
constexpr uint64_t kDefaultManualFileTime = 126227808000000000ull;  // 2001-01-01 00:00 UTC
void UseManualClock(uint64_t startMs = 0, uint64_t startFileTime = kDefaultManualFileTime);
void UseRealClock();
bool IsManual();
// Moves the manual clock forward (no effect on the real clock): the listeners run in registration order
// on the calling thread, then every wait whose time-out has passed ends.
void Advance(uint64_t ms);

// Called with the tick time before and after each advance of the manual clock, without any layer lock.
using Listener = std::function<void(uint64_t beforeMs, uint64_t nowMs)>;
int AddListener(Listener listener);
void RemoveListener(int id);

// FILETIME <-> 100-ns counts and Unix time.
uint64_t FromFileTime(const FILETIME& time);
FILETIME ToFileTime(uint64_t value);
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
bool SystemTimeToTicks(const SYSTEMTIME& time, uint64_t* out);
bool TicksToSystemTime(uint64_t value, SYSTEMTIME* out);
// The local zone's offset from UTC, in 100-ns units, at a UTC instant.
int64_t LocalOffsetTicks(uint64_t utcTicks);

}  // namespace platform::clock
