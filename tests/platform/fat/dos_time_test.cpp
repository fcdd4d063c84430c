// FAT time stamps against the C library: a local date and time word gives the moment mktime gives, in
// zones with clock changes, and a moment stored and read back keeps its two-second step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/fat/dos_time.h"
#include "platform/kernel/clock.h"

namespace {

using platform::fat::DosTimeFromTicks;
using platform::fat::TicksFromDosTime;

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> old_;
};

uint64_t Reference(uint16_t date, uint16_t time)
{
    tm local{};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    return seconds < 0 ? 0 : platform::clock::kUnixEpochAsFileTime + uint64_t(seconds) * 10000000ull;
}

uint16_t DosDate(int year, int month, int day) { return uint16_t(((year - 1980) << 9) | (month << 5) | day); }
uint16_t DosTimeWord(int hour, int minute, int twoSeconds) { return uint16_t((hour << 11) | (minute << 5) | twoSeconds); }

class DosTimeZoneTest : public ::testing::TestWithParam<const char*> {};

// Every day (and the days a month does not have) at the hours clocks change, 1980-2040.
TEST_P(DosTimeZoneTest, MatchesMktimeAcrossClockChanges)
{
    ZoneScope zone(GetParam());
    for (int year = 1980; year <= 2040; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                for (int hour = 0; hour <= 3; ++hour) {
                    for (int minute : {0, 30}) {
                        const uint16_t date = DosDate(year, month, day), time = DosTimeWord(hour, minute, 0);
                        ASSERT_EQ(TicksFromDosTime(date, time), Reference(date, time))
                            << GetParam() << " " << year << "-" << month << "-" << day << " " << hour << ":" << minute;
                    }
                }
            }
        }
    }
}

// Fields out of their range (a broken or foreign entry) roll over as mktime rolls them.
TEST_P(DosTimeZoneTest, FieldsOutOfRangeRollOverAsMktime)
{
    ZoneScope zone(GetParam());
    const uint16_t dates[] = {DosDate(2001, 0, 0), DosDate(2001, 13, 1), DosDate(2001, 15, 31), DosDate(1980, 1, 0),
                              DosDate(2107, 12, 31), DosDate(2024, 2, 30), DosDate(2023, 10, 29)};
    const uint16_t times[] = {DosTimeWord(0, 0, 0), DosTimeWord(24, 0, 0), DosTimeWord(31, 63, 31),
                              DosTimeWord(2, 60, 30), DosTimeWord(23, 59, 29), DosTimeWord(1, 59, 31)};
    for (uint16_t date : dates) {
        for (uint16_t time : times)
            EXPECT_EQ(TicksFromDosTime(date, time), Reference(date, time)) << GetParam() << " " << date << " " << time;
    }
}

// A moment written as a time stamp reads back as itself, to the two-second step and the tenths.
TEST_P(DosTimeZoneTest, StoredMomentReadsBack)
{
    ZoneScope zone(GetParam());
    for (int64_t moment = 315532800 + 3600 * 24 * 400; moment < 2208988800; moment += 86400 * 37 + 3671) {
        const uint64_t ticks = platform::clock::kUnixEpochAsFileTime + uint64_t(moment) * 10000000ull + 4200000;
        const auto stamp = DosTimeFromTicks(ticks);
        const uint64_t back = TicksFromDosTime(stamp.date, stamp.time, stamp.tenths);
        tm local{};
        const time_t t = time_t(moment);
        localtime_r(&t, &local);
        if (ticks - back != 0) {
            // Only a moment in the repeated hour after a clock goes back reads back an hour early.
            EXPECT_EQ(ticks - back, 3600ull * 10000000ull) << GetParam() << " " << moment;
            EXPECT_EQ(local.tm_isdst, 0) << GetParam() << " " << moment;
        }
    }
}

TEST(DosTimeTest, NeverSetDateIsZero) { EXPECT_EQ(TicksFromDosTime(0, DosTimeWord(12, 0, 0)), 0u); }

INSTANTIATE_TEST_SUITE_P(Zones, DosTimeZoneTest,
                         ::testing::Values("UTC", "Europe/Berlin", "America/New_York", "Australia/Adelaide"));

} // namespace
