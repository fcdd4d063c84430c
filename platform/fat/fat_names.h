// Names in FAT directory entries: the 11-byte 8.3 field in code page 932 (with the lower-case flags of
// byte 12), the long-name entries in UTF-16, and the choice between them for a new name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"

namespace platform::fat {

using ShortField = std::array<uint8_t, 11>;

constexpr uint8_t kLowerBase = 0x08;  // byte 12: the base name is shown in lower case
constexpr uint8_t kLowerExt = 0x10;   // byte 12: the extension is shown in lower case
constexpr size_t kLongNameChars = 13; // UTF-16 units per long-name entry

// True when every byte is below 0x80, so that no code page conversion is needed.
bool IsAscii(std::string_view text);
// Same name without regard to case, as files::SameName, with ASCII names compared directly.
bool SameFileName(std::string_view a, std::string_view b);
// UTF-8 of a long name's UTF-16 units; nullopt when they are not valid UTF-16.
std::optional<std::string> LongNameToUtf8(const std::u16string& wide);

// "NAME.EXT" (UTF-8) of an 8.3 field as the system shows it, the case flags applied.
std::string ShortFieldToName(const ShortField& field, uint8_t caseFlags);
// The upper-case code page 932 form "NAME.EXT" of a field, for alias collision checks.
std::string ShortFieldKey(const ShortField& field);
uint8_t LongNameChecksum(const ShortField& field);

// How a new name is stored.
struct NamePlan {
    ShortField field{};
    uint8_t caseFlags = 0;
    std::u16string longName;   // empty when the 8.3 entry alone holds the name
};

// Checks a UTF-8 component and plans its entries; `takenAliases` are the directory's ShortFieldKey values.
// ERROR_INVALID_NAME for forbidden characters, ERROR_FILENAME_EXCED_RANGE above 255 UTF-16 units.
DWORD PlanName(const std::string& name, const std::set<std::string>& takenAliases, NamePlan* plan);

// The 32-byte long-name entries (last part first, as stored) for `longName` tied to `field`.
std::vector<std::array<uint8_t, 32>> EncodeLongName(const std::u16string& longName, const ShortField& field);
// The 13 UTF-16 units of one long-name entry, up to its terminator.
std::u16string LongNamePart(const uint8_t* entry);

}  // namespace platform::fat
