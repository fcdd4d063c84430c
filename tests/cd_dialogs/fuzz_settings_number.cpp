// Numbers typed into the CD settings dialogs' edits read as the C library reads a decimal long, held
// within the int range.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/cd/dialogs/settings_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const long expected = std::strtol(input.c_str(), nullptr, 10);
    const long held = expected > INT_MAX ? INT_MAX : expected < INT_MIN ? INT_MIN : expected;
    if (cd_dialogs::LeadingNumber(input.c_str()) != static_cast<int>(held))
        std::abort();
    return 0;
}
