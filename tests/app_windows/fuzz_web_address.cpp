// A track's link comes from its content: whatever the bytes, an address taken as a web address begins
// with its scheme, names a host, and holds nothing a program could take as a second argument or an option.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/windows/player/web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!player::IsWebAddress(input))
        return 0;
    std::string head = input.substr(0, 8);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t hostAt = head.compare(0, 7, "http://") == 0 ? 7 : head == "https://" ? 8 : 0;
    if (hostAt == 0 || hostAt >= input.size() || input[hostAt] == '/')
        std::abort();
    for (unsigned char c : input)
        if (c <= ' ' || c == 0x7F)
            std::abort();
    return 0;
}
