/*
 * Supplies tick time and wall time from the system or, in manual mode, from two counters that move
 * together, and converts between FILETIME counts, calendar fields and local time. NowMs and
 * NowFileTime choose the source, and the Windows-style functions at the end are built on them.
 * Calendar conversions go through a day count, with DaysFromCivil and CivilFromDays as each
 * other's inverse. Advance moves the counters first, then calls the listeners, then wakes the
 * waiters, so both find the new time in place.
 */
#include "platform/kernel/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/wait.h"

namespace platform::clock {
namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerSecond = 10000000;

// The atomics are read without a lock; `listenersLock` guards just the listener list and the next
// id.
struct ClockState {
    std::atomic<bool> manual{false};
    std::atomic<uint64_t> manualMs{0};
    std::atomic<uint64_t> manualFileTime{0};
    std::mutex listenersLock;
    std::vector<std::pair<int, Listener>> listeners;
    int nextListener = 1;
};

// Never deleted, so the clock still works while static objects are being destroyed.
ClockState& State() {
    static ClockState* state = new ClockState;
    return *state;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero. An era is
    // 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969, so era 4, year 369 and day 306 of that year: 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing. On an era's last day, 146096 - 100 + 4 - 1 =
    // 145999, and 145999 / 365 gives year 399 rather than 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, so 10 and 11 are January and February, which go back to the
    // next calendar year below.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// Seconds east of UTC of the local zone at a given Unix time.
int64_t LocalOffsetSeconds(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    localtime_r(&t, &local);
    // The offset in force at that instant, daylight saving included.
    return local.tm_gmtoff;
}

bool ToSystemTime(uint64_t fileTime, SYSTEMTIME* out) {
    // Values with the top bit set are refused, as they would turn negative in signed arithmetic.
    if (fileTime >= 0x8000000000000000ull) return false;
    const uint64_t seconds = fileTime / kTicksPerSecond;
    const int64_t days = static_cast<int64_t>(seconds / 86400) + DaysFromCivil(1601, 1, 1);  // since 1970
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    const uint64_t secOfDay = seconds % 86400;
    out->wYear = static_cast<WORD>(y);
    out->wMonth = static_cast<WORD>(m);
    out->wDay = static_cast<WORD>(d);
    // Sunday is 0. Adding 7 keeps days before 1970 positive: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday.
    out->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    out->wHour = static_cast<WORD>(secOfDay / 3600);
    out->wMinute = static_cast<WORD>(secOfDay / 60 % 60);
    out->wSecond = static_cast<WORD>(secOfDay % 60);
    out->wMilliseconds = static_cast<WORD>(fileTime / kTicksPerMs % 1000);
    return true;
}

}  // namespace

uint64_t NowMs() {
    ClockState& s = State();
    if (s.manual.load()) return s.manualMs.load();
    timespec ts;
    // Monotonic, so setting the system's date does not disturb time-outs; NowFileTime has to
    // follow such changes and reads the real-time clock.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

uint64_t NowFileTime() {
    ClockState& s = State();
    if (s.manual.load()) return s.manualFileTime.load();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

void UseManualClock(uint64_t startMs, uint64_t startFileTime) {
    ClockState& s = State();
    s.manualMs = startMs;
    s.manualFileTime = startFileTime;
    // Set last, so a thread that sees the switch from the real clock also sees both start values.
    s.manual = true;
    kernel::NotifyWaiters();
}

void UseRealClock() {
    State().manual = false;
    kernel::NotifyWaiters();
}

bool IsManual() { return State().manual.load(); }

void Advance(uint64_t ms) {
    ClockState& s = State();
    if (!s.manual.load()) return;
    // fetch_add returns the old value, so simultaneous calls report adjoining spans. From 100, an
    // advance of 50 is reported as (100, 150).
    const uint64_t before = s.manualMs.fetch_add(ms);
    s.manualFileTime.fetch_add(ms * kTicksPerMs);
    // Listeners run from a copy, outside the lock, so they may add or remove listeners themselves.
    // One removed during an advance can therefore still be called once by it.
    std::vector<std::pair<int, Listener>> listeners;
    {
        std::lock_guard<std::mutex> guard(s.listenersLock);
        listeners = s.listeners;
    }
    for (auto& entry : listeners) entry.second(before, before + ms);
    kernel::NotifyWaiters();
}

int AddListener(Listener listener) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.listenersLock);
    // Ids start at 1 and are not handed out again after a removal.
    const int id = s.nextListener++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void RemoveListener(int id) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.listenersLock);
    // An unknown id removes nothing.
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
}

uint64_t FromFileTime(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME ToFileTime(uint64_t value) {
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

bool SystemTimeToTicks(const SYSTEMTIME& t, uint64_t* out) {
    // The day of the week is not looked at. Nothing is written to `out` when the time is refused.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 ||
        t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
        return false;
    }
    const unsigned m = t.wMonth;
    const int64_t days = DaysFromCivil(t.wYear, m, t.wDay);
    // A day past the month's end (31 April) lands in the next month: refuse it.
    int64_t y;
    unsigned mm, dd;
    CivilFromDays(days, &y, &mm, &dd);
    // 31 April comes back as 1 May, so the month differs; 29 February fails the same way outside
    // leap years.
    if (mm != m || dd != t.wDay) return false;
    const int64_t sinceEpoch = days - DaysFromCivil(1601, 1, 1);
    *out = (static_cast<uint64_t>(sinceEpoch) * 86400 + t.wHour * 3600u + t.wMinute * 60u + t.wSecond) *
               kTicksPerSecond +
           static_cast<uint64_t>(t.wMilliseconds) * kTicksPerMs;
    return true;
}

bool TicksToSystemTime(uint64_t value, SYSTEMTIME* out) { return ToSystemTime(value, out); }

int64_t LocalOffsetTicks(uint64_t utcTicks) {
    // Rebased from 1601 to 1970, since the zone lookup takes Unix time.
    const int64_t unixSeconds =
        (static_cast<int64_t>(utcTicks) - static_cast<int64_t>(kUnixEpochAsFileTime)) / static_cast<int64_t>(kTicksPerSecond);
    return LocalOffsetSeconds(unixSeconds) * static_cast<int64_t>(kTicksPerSecond);
}

}  // namespace platform::clock

using namespace platform::clock;

// The 32-bit count wraps after about 49.7 days; unsigned subtraction of two readings still gives
// the right span across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(NowMs()); }
ULONGLONG GetTickCount64() { return NowMs(); }
DWORD timeGetTime() { return static_cast<DWORD>(NowMs()); }

void GetSystemTimeAsFileTime(FILETIME* time) {
    if (time != nullptr) *time = ToFileTime(NowFileTime());
}

void GetSystemTime(SYSTEMTIME* time) {
    if (time != nullptr) TicksToSystemTime(NowFileTime(), time);
}

void GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    // Read once, so the time and its offset belong to the same instant.
    const uint64_t utc = NowFileTime();
    TicksToSystemTime(static_cast<uint64_t>(static_cast<int64_t>(utc) + LocalOffsetTicks(utc)), time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    if (fileTime == nullptr || systemTime == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (!TicksToSystemTime(FromFileTime(*fileTime), systemTime)) {
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    uint64_t value = 0;
    // The null tests come first, so the time is not read through a null pointer; `fileTime` stays
    // unchanged on failure.
    if (systemTime == nullptr || fileTime == nullptr || !SystemTimeToTicks(*systemTime, &value)) {
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    *fileTime = ToFileTime(value);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (utc == nullptr || local == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const uint64_t value = FromFileTime(*utc);
    *local = ToFileTime(static_cast<uint64_t>(static_cast<int64_t>(value) + LocalOffsetTicks(value)));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    if (utc == nullptr || local == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const uint64_t value = FromFileTime(*local);
    *utc = ToFileTime(static_cast<uint64_t>(static_cast<int64_t>(value) - LocalOffsetTicks(value)));
    return TRUE;
}

// Compares the joined 64-bit values, not the halves separately. Both pointers must be valid.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const uint64_t x = FromFileTime(*a);
    const uint64_t y = FromFileTime(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
