#include "core/library/name_registry.h"

#include <algorithm>

namespace zov {

// std::string_view compares through char_traits<char>, which orders bytes as unsigned values.
std::vector<NameRegistry::Entry>::const_iterator NameRegistry::LowerBound(std::string_view name) const
{
    return std::lower_bound(entries_.begin(), entries_.end(), name,
                            [](const Entry& entry, std::string_view key) { return std::string_view(entry.first) < key; });
}

void NameRegistry::Register(std::string_view name, intptr_t value)
{
    const auto at = LowerBound(name);
    if (at != entries_.end() && at->first == name)
        return;
    entries_.insert(at, Entry(std::string(name), value));
}

void NameRegistry::Unregister(std::string_view name)
{
    const auto at = LowerBound(name);
    if (at != entries_.end() && at->first == name)
        entries_.erase(at);
}

intptr_t NameRegistry::Find(std::string_view name) const
{
    const auto at = LowerBound(name);
    return at != entries_.end() && at->first == name ? at->second : 0;
}

}  // namespace zov
