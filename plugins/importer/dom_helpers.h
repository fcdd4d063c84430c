// Walking a description's DOM the importer's way: children by exact name in document order, attribute
// and text values narrowed to the system's code page ("" when absent).
#pragma once

#include <string>

#include <xercesc/dom/DOM.hpp>

namespace importer {

using Element = xercesc::DOMElement;

// The first element child named `name` at or after `start` (the first child when start is null).
const Element* FindChildElement(const Element* parent, const char16_t* name, const xercesc::DOMNode* start = nullptr);
// The next element sibling of `current` with the same name.
const Element* NextNamedSibling(const Element* current);
// The value of an attribute, or "" when it is absent.
std::string GetAttributeText(const Element* element, const char16_t* name);
// The first text child's value; false when the element has none.
bool FirstText(const Element* element, std::string& out);
std::string Narrow(const XMLCh* text);
std::string ToUpperCopy(std::string text);

// Calls visit(child) for every element child of `parent` named `name`, in document order.
template <class Visit>
void ForEachChild(const Element* parent, const char16_t* name, Visit visit)
{
    for (const Element* child = FindChildElement(parent, name); child != nullptr; child = NextNamedSibling(child))
        visit(child);
}

}  // namespace importer
