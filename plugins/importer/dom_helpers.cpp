#include "plugins/importer/dom_helpers.h"

#include <cctype>

#include "core/caraf/caraf_document.h"
#include "platform/text/codepage.h"

namespace importer {
namespace {

namespace xc = xercesc;

bool NameIs(const xc::DOMNode* node, const char16_t* name)
{
    return xc::XMLString::equals(node->getNodeName(), reinterpret_cast<const XMLCh*>(name));
}

}  // namespace

std::string Narrow(const XMLCh* text)
{
    static const unsigned codePage = GetOEMCP();
    return caraf::Narrow(reinterpret_cast<const char16_t*>(text), codePage);
}

const Element* FindChildElement(const Element* parent, const char16_t* name, const xc::DOMNode* start)
{
    if (parent == nullptr)
        return nullptr;
    for (const xc::DOMNode* node = start ? start : parent->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == xc::DOMNode::ELEMENT_NODE && NameIs(node, name))
            return static_cast<const Element*>(node);
    }
    return nullptr;
}

const Element* NextNamedSibling(const Element* current)
{
    for (const xc::DOMNode* node = current->getNextSibling(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == xc::DOMNode::ELEMENT_NODE &&
            xc::XMLString::equals(node->getNodeName(), current->getNodeName()))
            return static_cast<const Element*>(node);
    }
    return nullptr;
}

std::string GetAttributeText(const Element* element, const char16_t* name)
{
    if (element == nullptr)
        return {};
    const xc::DOMAttr* attribute = element->getAttributeNode(reinterpret_cast<const XMLCh*>(name));
    return attribute ? Narrow(attribute->getValue()) : std::string();
}

bool FirstText(const Element* element, std::string& out)
{
    for (const xc::DOMNode* node = element->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == xc::DOMNode::TEXT_NODE) {
            out = Narrow(node->getNodeValue());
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
