// FAT time stamps: local date and time words (two-second steps) against the layer's FILETIME ticks.
#pragma once

#include <cstdint>

namespace platform::fat {

struct DosTime {
    uint16_t date = 0;
    uint16_t time = 0;
    uint8_t tenths = 0;  // hundredths of a second beyond the two-second step (creation time only)
};

DosTime DosTimeFromTicks(uint64_t ticks);
// A date of 0 (never set) gives 0.
uint64_t TicksFromDosTime(uint16_t date, uint16_t time, uint8_t tenths = 0);

}  // namespace platform::fat
