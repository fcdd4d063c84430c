/*
 * Maps names to values, searching by view so that a string is built only for a new entry.
 */
#include "core/library/name_registry.h"

namespace zov {

void NameRegistry::Register(std::string_view name, intptr_t value)
{
    // Registering a name with 5 and then with 9 leaves 5.
    if (entries_.find(name) == entries_.end())
        entries_.emplace(std::string(name), value);
}

void NameRegistry::Unregister(std::string_view name)
{
    if (const auto at = entries_.find(name); at != entries_.end())
        entries_.erase(at);
}

intptr_t NameRegistry::Find(std::string_view name) const
{
    const auto at = entries_.find(name);
    return at != entries_.end() ? at->second : 0;
}

}  // namespace zov
