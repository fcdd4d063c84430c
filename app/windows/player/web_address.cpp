/*
 * Decides by plain text tests, without parsing or looking anything up, whether an address is a web
 * address.
 */
#include "app/windows/player/web_address.h"

#include "app/shell/text_utilities.h"

#include <cctype>
#include <string_view>

namespace player {

bool IsWebAddress(const std::string& address)
{
    size_t rest = 0;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= address.size() || address[rest] == '/')
        return false;
    // As unsigned char, bytes from 0x80 up don't turn negative and so don't fail the blank test.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

}  // namespace player
