// Typed texts of the settings dialog: trimming keeps a prefix made of whole characters and never ends in
// what trimming can cut again; the interval reader stays within its ceiling.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/windows/settings/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string trimmed = settings_text::TrimTrailingSpaces(input);
    if (input.compare(0, trimmed.size(), trimmed) != 0)
        std::abort();
    if (settings_text::TrimTrailingSpaces(trimmed) != trimmed)
        std::abort();
    unsigned value = 0;
    if (settings_text::ReadInterval(input, &value) && value > 99999)
        std::abort();
    settings_text::DriveNumberOf(input);
    return 0;
}
