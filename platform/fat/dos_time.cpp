#include "platform/fat/dos_time.h"

#include <algorithm>
#include <ctime>

#include "platform/kernel/clock.h"

namespace platform::fat {

namespace {
constexpr uint64_t kTicksPerSecond = 10000000ull;

// Seconds east of UTC of the local zone at `t`.
long ZoneOffset(time_t t) {
    tm local{};
    return localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
}

// The moment whose local time is `wall` (a local time read as UTC). Across a change of the zone's offset
// (the offsets a day either side differ), an hour that happens twice is taken at its first occurrence and
// one that is skipped with the offset before the change, as mktime does.
time_t LocalToUtc(time_t wall) {
    const long before = ZoneOffset(wall - 86400), after = ZoneOffset(wall + 86400);
    const time_t early = wall - before, late = wall - after;
    if (before == after) return early;
    const bool earlyHolds = ZoneOffset(early) == before, lateHolds = ZoneOffset(late) == after;
    if (earlyHolds && lateHolds) return std::min(early, late);
    return lateHolds && !earlyHolds ? late : early;
}
}  // namespace

DosTime DosTimeFromTicks(uint64_t ticks) {
    DosTime out;
    if (ticks < clock::kUnixEpochAsFileTime) return out;
    const uint64_t since = ticks - clock::kUnixEpochAsFileTime;
    const time_t seconds = static_cast<time_t>(since / kTicksPerSecond);
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) return out;
    out.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    out.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    out.tenths = static_cast<uint8_t>((local.tm_sec % 2) * 100 + (since % kTicksPerSecond) / 100000);
    return out;
}

uint64_t TicksFromDosTime(uint16_t date, uint16_t time, uint8_t tenths) {
    if (date == 0) return 0;
    tm wall{};
    wall.tm_year = (date >> 9) + 80;
    wall.tm_mon = ((date >> 5) & 0x0F) - 1;
    wall.tm_mday = date & 0x1F;
    wall.tm_hour = time >> 11;
    wall.tm_min = (time >> 5) & 0x3F;
    wall.tm_sec = (time & 0x1F) * 2;
    // The wall-clock time read as UTC, less the zone's offset. mktime gives the same, but it looks at the
    // zone file again on every call: a stat per time stamp of every entry listed.
    const time_t asUtc = timegm(&wall);
    if (asUtc == static_cast<time_t>(-1)) return 0;
    const time_t seconds = LocalToUtc(asUtc);
    if (seconds < 0) return 0;
    const uint64_t extra = tenths < 200 ? uint64_t{tenths} * 100000 : 0;
    return clock::kUnixEpochAsFileTime + static_cast<uint64_t>(seconds) * kTicksPerSecond + extra;
}

}  // namespace platform::fat
