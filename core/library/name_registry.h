// The labels under which running stream operations are found: sorted by name (bytes compared as
// unsigned values, a prefix first), names unique, looked up by binary search on every stream query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zov {

class NameRegistry {
public:
    // An existing name keeps its first value.
    void Register(std::string_view name, intptr_t value);
    void Unregister(std::string_view name);
    // 0 when the name is not registered.
    intptr_t Find(std::string_view name) const;

private:
    using Entry = std::pair<std::string, intptr_t>;
    std::vector<Entry>::const_iterator LowerBound(std::string_view name) const;

    std::vector<Entry> entries_;
};

}  // namespace zov
