// New ids and time texts: GUIDs (package ids, content ids), tick ids and the local date.
#pragma once

#include <string>

#include "platform/types.h"

namespace zov {

// A new GUID from the system; when that fails, one from the C library's generator.
void NewGuid(GUID* out);
// The fallback: the fields filled from `random` (a rand()-like source), each kept within its width.
void GuidFromRandom(GUID* out, int (*random)());
// 32 lower-case digits: Data1 as 8, Data2 and Data3 as 4 each, the eight Data4 bytes as 2 each.
void NewGuidString(std::string& out);
void FormatGuidString(const GUID& guid, std::string& out);
// The multimedia system time in ms as 8 upper-case digits.
void TickCountHex(std::string& out);
// The local date as year, two-digit month and two-digit day run together.
void LocalTimeString(std::string& out);

}  // namespace zov
