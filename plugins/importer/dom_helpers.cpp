/*
 * Searches the parsed tree by exact element name and turns its UTF-16 values into the narrow
 * strings, numbers and times that the importer works with. The searches go forward along one level
 * of siblings and pass over nodes that are not elements. Text goes through Narrow, while short
 * ASCII numbers and times take a shortcut through a buffer on the stack.
 */
#include "plugins/importer/dom_helpers.h"

#include <array>
#include <cctype>

#include "core/caraf/caraf_document.h"
#include "core/caraf/cel_reference.h"
#include "platform/text/codepage.h"

namespace importer {

std::string Narrow(std::u16string_view text)
{
    // Asked for on the first call only and kept for the rest of the process.
    static const unsigned codePage = GetOEMCP();
    return caraf::Narrow(text, codePage);
}

const Element* FindChildElement(const Element* parent, std::u16string_view name, const caraf::Node* start)
{
    if (parent == nullptr)
        return nullptr;
    // `start` itself can be the result, so to continue after a match pass its next sibling.
    for (const caraf::Node* node = start ? start : parent->FirstChild(); node; node = node->NextSibling()) {
        if (node->IsElement() && node->Name() == name)
            return node;
    }
    return nullptr;
}

const Element* NextNamedSibling(const Element* current)
{
    // `current` must not be null; the walk begins after it, so it is not found again.
    for (const caraf::Node* node = current->NextSibling(); node; node = node->NextSibling()) {
        if (node->IsElement() && node->Name() == current->Name())
            return node;
    }
    return nullptr;
}

std::string GetAttributeText(const Element* element, std::u16string_view name)
{
    if (element == nullptr)
        return {};
    const caraf::Attribute* attribute = element->FindAttribute(name);
    return attribute ? Narrow(attribute->Value()) : std::string();
}

namespace {

// An attribute's text for a reader that is done with it at once: short ASCII, which reads the same in the
// system's code pages, is copied into `shortText`, anything else narrowed into `longText`.
std::string_view AttributeView(const Element* element, std::u16string_view name, std::array<char, 24>& shortText,
                               std::string& longText)
{
    const caraf::Attribute* attribute = element ? element->FindAttribute(name) : nullptr;
    if (attribute == nullptr)
        return {};
    const std::u16string_view value = attribute->Value();
    // Exactly 24 characters still fit, because the view carries its length and needs no
    // terminator.
    if (value.size() <= shortText.size()) {
        size_t i = 0;
        for (; i < value.size() && value[i] < 0x80; ++i)
            shortText[i] = static_cast<char>(value[i]);
        if (i == value.size())
            return std::string_view(shortText.data(), i);
    }
    longText = Narrow(value);
    return longText;
}

}  // namespace

int32_t GetAttributeNumber(const Element* element, std::u16string_view name)
{
    // The view may point into either of these, so both must live until the number has been read.
    std::array<char, 24> shortText;
    std::string longText;
    return caraf::LeadingNumber(AttributeView(element, name, shortText, longText));
}

int32_t GetAttributeTime(const Element* element, std::u16string_view name)
{
    std::array<char, 24> shortText;
    std::string longText;
    return caraf::ParseTimeText(AttributeView(element, name, shortText, longText));
}

bool FirstText(const Element* element, std::string& out)
{
    // Looks at direct children only; `out` is left untouched when there is no text.
    for (const caraf::Node* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (node->kind() == caraf::Node::Kind::kText) {
            out = Narrow(node->Value());
            return true;
        }
    }
    return false;
}

std::string ToUpperCopy(std::string text)
{
    // Trail bytes of double-byte characters stay as they are, or a character would change.
    for (size_t i = 0; i < text.size(); ++i) {
        // toupper must not be given a negative value, which a plain char of 0x80 or above could
        // be.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // In the pair 0x83 0x61 the second byte equals "a" but belongs to the character, so both
        // are skipped. A lead byte at the very end just ends the loop.
        if (platform::text::IsCp932LeadByte(c))
            ++i;
        else
            text[i] = static_cast<char>(std::toupper(c));
    }
    return text;
}

}  // namespace importer
