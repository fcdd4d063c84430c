/*
 * Searches and edits the key tree of one hive in memory and cuts key paths into the names used to
 * walk it. Children are stored in a map under their folded name, while values keep their spelling
 * and are folded on each comparison, so both lookups depend on FoldName. SplitKeyPath returns
 * components as spelled, since the child methods fold for themselves. Nothing here takes a lock.
 */
#include "platform/registry/reg_tree.h"

#include <algorithm>

#include "platform/text/codepage.h"

namespace platform::registry {

using text::IsCp932LeadByte;

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(folded[i]);
        if (IsCp932LeadByte(c)) {
            ++i;  // the trail byte may look like an ASCII letter
        } else if (c >= 'a' && c <= 'z') {
            folded[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>& components)
{
    components.clear();
    std::string current;
    for (size_t i = 0; i < path.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(path[i]);
        if (IsCp932LeadByte(c)) {
            if (i + 1 == path.size())
                return false;  // a lone lead byte would pair with the next separator once joined
            current += path[i];
            // Taking the trail byte here keeps it from the separator test: 0x83 0x5C is one
            // character, although 0x5C alone is a backslash.
            current += path[++i];
            continue;
        }
        if (c == '\\') {
            if (!current.empty())
                components.push_back(std::move(current));
            // A moved-from string has unspecified content, so it must be cleared before reuse.
            current.clear();
            continue;
        }
        current += path[i];
    }
    if (!current.empty())
        components.push_back(std::move(current));
    // The limit counts bytes: 128 double-byte characters make 256 and are refused. An empty path
    // succeeds with no components.
    return std::all_of(components.begin(), components.end(),
                       [](const std::string& part) { return part.size() <= kMaxKeyNameLength; });
}

// The result points into the vector, so appending or deleting a value can invalidate it.
RegValue* RegKey::FindValue(std::string_view valueName)
{
    std::string folded = FoldName(valueName);
    for (RegValue& value : values) {
        if (FoldName(value.name) == folded)
            return &value;
    }
    return nullptr;
}

const RegValue* RegKey::FindValue(std::string_view valueName) const
{
    return const_cast<RegKey*>(this)->FindValue(valueName);
}

void RegKey::SetValue(std::string_view valueName, uint32_t type, std::vector<uint8_t> data)
{
    if (RegValue* existing = FindValue(valueName)) {
        existing->type = type;
        existing->data = std::move(data);
        return;
    }
    values.push_back(RegValue{std::string(valueName), type, std::move(data)});
}

bool RegKey::DeleteValue(std::string_view valueName)
{
    std::string folded = FoldName(valueName);
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const RegValue& value) { return FoldName(value.name) == folded; });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

RegKey* RegKey::FindChild(std::string_view childName)
{
    auto it = children.find(FoldName(childName));
    return it == children.end() ? nullptr : it->second.get();
}

RegKey* RegKey::AddChild(std::string_view childName)
{
    // Indexing inserts a null slot for a new name, so null here means the child must be created.
    auto& slot = children[FoldName(childName)];
    if (!slot) {
        slot = std::make_unique<RegKey>();
        slot->name = std::string(childName);
    }
    return slot.get();
}

bool RegKey::RemoveChild(std::string_view childName)
{
    // Erasing the owner destroys the whole subtree, and pointers into it dangle.
    return children.erase(FoldName(childName)) != 0;
}

const RegKey* RegKey::ChildAt(size_t index) const
{
    if (index >= children.size())
        return nullptr;
    auto it = children.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->second.get();
}

}  // namespace platform::registry
