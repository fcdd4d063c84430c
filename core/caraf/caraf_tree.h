// A parsed description as the readers see it: elements with their attributes, and runs of character data
// between them. It keeps what a Xerces-C DOM of the same text showed its readers: attributes in the order
// of their names (a DOM's attribute map keeps them so), text that the parser hands over in pieces (around
// an entity or a character reference) as one run, a CDATA section as a run of its own, and a comment or
// processing instruction ending a run without being kept itself.
//
// The nodes sit in one array in document order, so an element's descendants follow it directly; the
// storage is kept from one tree to the next, so that a folder of descriptions does not pay for a new heap
// for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace caraf {

class Attribute {
public:
    std::u16string_view Name() const { return {name_, nameLength_}; }
    std::u16string_view Value() const { return {value_, valueLength_}; }

private:
    friend class TreeBuilder;
    const char16_t* name_ = nullptr;
    const char16_t* value_ = nullptr;
    uint32_t nameOffset_ = 0;
    uint32_t nameLength_ = 0;
    uint32_t valueOffset_ = 0;
    uint32_t valueLength_ = 0;
};

class Node {
public:
    enum class Kind : uint8_t { kElement, kText, kCData };

    Kind kind() const { return kind_; }
    bool IsElement() const { return kind_ == Kind::kElement; }
    // An element's name; the characters of a text or CDATA run.
    std::u16string_view Name() const { return {text_, textLength_}; }
    std::u16string_view Value() const { return {text_, textLength_}; }

    const Node* FirstChild() const { return firstChild_ != 0 ? this + firstChild_ : nullptr; }
    const Node* NextSibling() const { return nextSibling_ != 0 ? this + nextSibling_ : nullptr; }
    // The same, passing over text and CDATA runs.
    const Node* FirstElementChild() const;
    const Node* NextElementSibling() const;

    // In the order of their names (UTF-16 code units), as a DOM's attribute map lists them.
    size_t AttributeCount() const { return attributeCount_; }
    const Attribute* Attributes() const { return attributes_; }
    // The attribute of that name, or null when the element has none.
    const Attribute* FindAttribute(std::u16string_view name) const;

    // Every text and CDATA run below the element, in document order.
    std::u16string TextContent() const;

private:
    friend class TreeBuilder;
    const char16_t* text_ = nullptr;
    const Attribute* attributes_ = nullptr;
    uint32_t textOffset_ = 0;
    uint32_t textLength_ = 0;
    uint32_t attributeIndex_ = 0;
    uint32_t attributeCount_ = 0;
    uint32_t firstChild_ = 0;   // distances forward in the node array; 0: none
    uint32_t nextSibling_ = 0;
    uint32_t lastChild_ = 0;    // while the element is open
    uint32_t subtreeEnd_ = 0;   // distance to the first node after the element's descendants
    Kind kind_ = Kind::kElement;
};

// Builds a tree from a parser's events. A tree begun by Reset is readable after Finish (which answers its
// root element, or null when it has none), until the next Reset.
class TreeBuilder {
public:
    void Reset();
    void StartElement(std::u16string_view name);
    // Attributes of the element just started, in any order.
    void AddAttribute(std::u16string_view name, std::u16string_view value);
    void EndElement();
    // Character data of the open element; `cdata` when it is a CDATA section's.
    void Characters(std::u16string_view chars, bool cdata);
    // A comment or processing instruction: the next characters start a new run.
    void EndTextRun() { openText_ = kNone; }
    const Node* Finish();

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    uint32_t AddNode(Node::Kind kind);
    uint32_t Store(std::u16string_view text);

    std::vector<Node> nodes_;
    std::vector<Attribute> attributes_;
    std::u16string chars_;
    std::vector<uint32_t> open_;  // the open elements, innermost last
    uint32_t openText_ = kNone;   // the text run characters still join
};

}  // namespace caraf
