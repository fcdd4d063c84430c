#include "plugins/importer/dom_helpers.h"

#include <cctype>

#include "core/caraf/caraf_document.h"
#include "platform/text/codepage.h"

namespace importer {

std::string Narrow(std::u16string_view text)
{
    static const unsigned codePage = GetOEMCP();
    return caraf::Narrow(text, codePage);
}

const Element* FindChildElement(const Element* parent, std::u16string_view name, const caraf::Node* start)
{
    if (parent == nullptr)
        return nullptr;
    for (const caraf::Node* node = start ? start : parent->FirstChild(); node; node = node->NextSibling()) {
        if (node->IsElement() && node->Name() == name)
            return node;
    }
    return nullptr;
}

const Element* NextNamedSibling(const Element* current)
{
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

bool FirstText(const Element* element, std::string& out)
{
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
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (platform::text::IsCp932LeadByte(c))
            ++i;
        else
            text[i] = static_cast<char>(std::toupper(c));
    }
    return text;
}

}  // namespace importer
