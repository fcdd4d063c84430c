// Fuzz target: the description reader over arbitrary bytes; what it reads is written again and must
// read back.
#include <cstddef>
#include <cstdint>

#include "core/caraf/caraf_reader.h"
#include "core/caraf/caraf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    caraf::Title title;
    if (caraf::ReadTitleDescription(data, size, title) != caraf::kReadOk)
        return 0;
    const std::string again = caraf::WriteTitleDescription(title, [] { return std::string("id"); });
    caraf::Title back;
    if (caraf::ReadTitleDescription(reinterpret_cast<const uint8_t*>(again.data()), again.size(), back) !=
        caraf::kReadOk)
        __builtin_trap();
    return 0;
}
