#include "platform/fat/dos_time.h"

#include <ctime>

#include "platform/kernel/clock.h"

namespace platform::fat {

namespace {
constexpr uint64_t kTicksPerSecond = 10000000ull;
}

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
    tm local{};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    if (seconds < 0) return 0;
    const uint64_t extra = tenths < 200 ? uint64_t{tenths} * 100000 : 0;
    return clock::kUnixEpochAsFileTime + static_cast<uint64_t>(seconds) * kTicksPerSecond + extra;
}

}  // namespace platform::fat
