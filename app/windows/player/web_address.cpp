#include "app/windows/player/web_address.h"

#include <cctype>
#include <string_view>

namespace player {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view head)
{
    if (text.size() < head.size())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != head[i])
            return false;
    return true;
}

}  // namespace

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
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

}  // namespace player
