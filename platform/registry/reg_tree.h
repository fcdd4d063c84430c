// The in-memory form of one registry hive: keys with a class text, values in the order they were first
// set, sub-keys kept sorted. Names compare without regard to ASCII case; the trail byte of a
// double-byte character is never folded and never splits a path.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// The most data one value holds; larger writes are refused and larger stored values are damage.
constexpr size_t kMaxValueData = 16 * 1024 * 1024;

struct RegValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegKey {
    std::string name;  // as first created
    std::string keyClass;
    std::vector<RegValue> values;
    std::map<std::string, std::unique_ptr<RegKey>> children;  // by folded name

    RegValue* FindValue(std::string_view valueName);
    const RegValue* FindValue(std::string_view valueName) const;
    // Replaces the data of an existing value (keeping its place) or appends a new one.
    void SetValue(std::string_view valueName, uint32_t type, std::vector<uint8_t> data);
    bool DeleteValue(std::string_view valueName);

    RegKey* FindChild(std::string_view childName);
    RegKey* AddChild(std::string_view childName);  // returns the existing child when present
    bool RemoveChild(std::string_view childName);
    // The child at position index in enumeration order, or null.
    const RegKey* ChildAt(size_t index) const;
};

// Folds ASCII letters to upper case, leaving double-byte characters (code page 932) untouched.
std::string FoldName(std::string_view name);

// Splits a path at backslashes that are not the trail byte of a double-byte character; empty
// components are dropped. False when a component is longer than the system allows or the path ends
// in the lead byte of a double-byte character.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& components);

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

}  // namespace platform::registry
