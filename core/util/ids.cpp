/*
 * Makes fresh identifiers and time stamps as plain text; each text function replaces the caller's
 * string, and a GUID passes from NewGuid, system first and random fallback second, into
 * FormatGuidString.
 */
#include "core/util/ids.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/clock.h"
#include "platform/ole/ole.h"

namespace zov {

void GuidFromRandom(GUID* out, int (*random)())
{
    // Two draws of 16 bits make up Data1, since a rand()-like source need not give more than 15
    // bits a call.
    const auto high = static_cast<uint32_t>(random()) & 0xFFFFu;
    const auto low = static_cast<uint32_t>(random()) & 0xFFFFu;
    out->Data1 = (high << 16) | low;
    out->Data2 = static_cast<uint16_t>(random() & 0xFFFF);
    out->Data3 = static_cast<uint16_t>(random() & 0xFFFF);
    // The division drops the low seven bits, so a draw of 0x7FFF gives 32767 / 128 = 255.
    for (uint8_t& b : out->Data4)
        b = static_cast<uint8_t>((random() / 128) & 0xFF);
}

void NewGuid(GUID* out)
{
    if (FAILED(CoCreateGuid(out)))
        GuidFromRandom(out, &std::rand);
}

void FormatGuidString(const GUID& guid, std::string& out)
{
    char text[33];
    std::snprintf(text, sizeof text, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    out.assign(text, 32);
}

void NewGuidString(std::string& out)
{
    GUID guid;
    NewGuid(&guid);
    FormatGuidString(guid, out);
}

void TickCountHex(std::string& out)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(timeGetTime()));
    out.assign(text, 8);
}

void LocalTimeString(std::string& out)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    // 7 March 2024 gives "20240307"; the year is not padded, so the length is taken from snprintf.
    const int length = std::snprintf(text, sizeof text, "%u%02u%02u", static_cast<unsigned>(now.wYear),
                                     static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay));
    out.assign(text, static_cast<size_t>(length));
}

}  // namespace zov
