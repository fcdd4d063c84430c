// Stored names come from content files and cards: decoding any bytes stays inside them, and a text
// without the code's own lead bytes comes back from coding unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/name_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string decoded;
    DecodeWideName(decoded, input);
    if (decoded.size() > input.size())
        std::abort();
    if (input.find('\xF8') == std::string::npos && input.find('\xF9') == std::string::npos) {
        std::string coded;
        EncodeWideName(coded, input);
        std::string back;
        DecodeWideName(back, coded);
        if (back != input)
            std::abort();
    }
    return 0;
}
