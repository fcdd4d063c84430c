// The labels under which running stream operations are found, looked up on every stream query: a hash
// map, since a library of many packages registers and drops thousands of names and a sorted list moved
// its tail on every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zov {

class NameRegistry {
public:
    // An existing name keeps its first value.
    void Register(std::string_view name, intptr_t value);
    void Unregister(std::string_view name);
    // 0 when the name is not registered.
    intptr_t Find(std::string_view name) const;

private:
    // Looked up by view, without making a string of the name first.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::unordered_map<std::string, intptr_t, Hash, std::equal_to<>> entries_;
};

}  // namespace zov
