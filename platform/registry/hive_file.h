// The text form of a hive on disk. One line per key and per value, every name and byte quoted with
// %XX escapes so that any code-page-932 name or binary data round-trips exactly:
//   orvella-registry 1
//   key "Software\Tavo" "class text"
//   value 4 "UseCDDB" "%01%00%00%00"
// Values belong to the key line above them; the root key's path is "". Keys appear before their
// sub-keys.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/reg_tree.h"

namespace platform::registry {

std::string SerializeHive(const RegKey& root);

struct HiveParseResult {
    bool ok = false;
    size_t line = 0;  // 1-based line of the first error
    const char* reason = "";
};

// Replaces root's contents with the hive in text. On failure root is left empty.
HiveParseResult ParseHive(std::string_view text, RegKey& root);

}  // namespace platform::registry
