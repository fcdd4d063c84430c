// Walking a parsed description the importer's way: children by exact name in document order, attribute
// and text values narrowed to the system's code page ("" when absent).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/caraf/caraf_tree.h"

namespace importer {

using Element = caraf::Node;

// The first element child named `name` at or after `start` (the first child when start is null).
const Element* FindChildElement(const Element* parent, std::u16string_view name, const caraf::Node* start = nullptr);
// The next element sibling of `current` with the same name.
const Element* NextNamedSibling(const Element* current);
// The value of an attribute, or "" when it is absent.
std::string GetAttributeText(const Element* element, std::u16string_view name);
// The value of an attribute read as caraf::LeadingNumber and caraf::ParseTimeText read its text (0 when it
// is absent), without making the text: numbers and times are short ASCII.
int32_t GetAttributeNumber(const Element* element, std::u16string_view name);
int32_t GetAttributeTime(const Element* element, std::u16string_view name);
// The first text child's value; false when the element has none.
bool FirstText(const Element* element, std::string& out);
std::string Narrow(std::u16string_view text);
std::string ToUpperCopy(std::string text);

// Calls visit(child) for every element child of `parent` named `name`, in document order.
template <class Visit>
void ForEachChild(const Element* parent, std::u16string_view name, Visit visit)
{
    for (const Element* child = FindChildElement(parent, name); child != nullptr; child = NextNamedSibling(child))
        visit(child);
}

}  // namespace importer
