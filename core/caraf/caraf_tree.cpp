/*
 * Builds a flat tree from a parser's events and lets readers walk it. Names, values and text share
 * one character buffer; while the tree grows, nodes and attributes hold offsets into it, because a
 * growing buffer can move. Finish turns the offsets into pointers and sorts the attributes, and
 * then the tree can be read. The calls run Reset, then the events with each start matched by an
 * end, then Finish; a later Reset or event can invalidate nodes already handed out.
 */
#include "core/caraf/caraf_tree.h"

#include <algorithm>
#include <stdexcept>

namespace caraf {

namespace {

// Storage grown past this for one large description goes back at the next tree, rather than staying
// with the reader for the rest of its life.
constexpr size_t kMostKeptBytes = 32u << 20;

template <class T>
size_t CapacityBytes(const std::vector<T>& v)
{
    // Capacity rather than size, since clear() empties a container but keeps its memory.
    return v.capacity() * sizeof(T);
}

template <class T>
void Release(T& container)
{
    // The temporary takes over the memory and frees it when destroyed; clear() alone would keep
    // the capacity.
    T().swap(container);
}

}  // namespace

const Node* Node::FirstElementChild() const
{
    const Node* child = FirstChild();
    while (child != nullptr && !child->IsElement())
        child = child->NextSibling();
    return child;
}

const Node* Node::NextElementSibling() const
{
    const Node* sibling = NextSibling();
    while (sibling != nullptr && !sibling->IsElement())
        sibling = sibling->NextSibling();
    return sibling;
}

const Attribute* Node::FindAttribute(std::u16string_view name) const
{
    for (uint32_t i = 0; i < attributeCount_; ++i) {
        if (attributes_[i].Name() == name)
            return &attributes_[i];
    }
    return nullptr;
}

std::u16string Node::TextContent() const
{
    if (!IsElement())
        return std::u16string(Value());
    // The descendants follow the element in the array: its text is every run among them.
    std::u16string text;
    // subtreeEnd_ counts the element itself: with three descendants it is 4, so the loop visits
    // this + 1 to this + 3.
    for (const Node* node = this + 1; node < this + subtreeEnd_; ++node) {
        if (!node->IsElement())
            text += node->Value();
    }
    return text;
}

void TreeBuilder::Reset()
{
    if (CapacityBytes(nodes_) + CapacityBytes(attributes_) + chars_.capacity() * sizeof(char16_t) > kMostKeptBytes) {
        Release(nodes_);
        Release(attributes_);
        Release(chars_);
    }
    nodes_.clear();
    attributes_.clear();
    chars_.clear();
    open_.clear();
    openText_ = kNone;
}

uint32_t TreeBuilder::Store(std::u16string_view text)
{
    // Offsets and lengths are 32-bit; a tree that outgrows them is refused like one that outgrows memory.
    if (text.size() >= UINT32_MAX - chars_.size())
        throw std::length_error("description too large");
    const auto offset = static_cast<uint32_t>(chars_.size());
    chars_.append(text);
    return offset;
}

uint32_t TreeBuilder::AddNode(Node::Kind kind)
{
    if (nodes_.size() >= UINT32_MAX)
        throw std::length_error("description too large");
    const auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    Node& node = nodes_.back();
    node.kind_ = kind;
    node.subtreeEnd_ = 1;
    if (!open_.empty()) {
        const uint32_t parentIndex = open_.back();
        // Taken after emplace_back, which may move the array and leave earlier references
        // dangling. For a root at 0 with children at 1 and 4, firstChild_ stays 1, node 1 gets
        // nextSibling_ 3 and lastChild_ becomes 4.
        Node& parent = nodes_[parentIndex];
        if (parent.lastChild_ == 0)
            parent.firstChild_ = index - parentIndex;
        else
            nodes_[parentIndex + parent.lastChild_].nextSibling_ = index - (parentIndex + parent.lastChild_);
        parent.lastChild_ = index - parentIndex;
    }
    return index;
}

void TreeBuilder::StartElement(std::u16string_view name)
{
    const uint32_t index = AddNode(Node::Kind::kElement);
    const uint32_t offset = Store(name);
    Node& node = nodes_[index];
    node.textOffset_ = offset;
    node.textLength_ = static_cast<uint32_t>(name.size());
    // The element's attributes start here and are read as one block, so they must all arrive
    // before those of a child.
    node.attributeIndex_ = static_cast<uint32_t>(attributes_.size());
    open_.push_back(index);
    openText_ = kNone;
}

void TreeBuilder::AddAttribute(std::u16string_view name, std::u16string_view value)
{
    if (open_.empty() || attributes_.size() >= UINT32_MAX)
        throw std::logic_error("attribute outside an element");
    Attribute attribute;
    attribute.nameOffset_ = Store(name);
    attribute.nameLength_ = static_cast<uint32_t>(name.size());
    attribute.valueOffset_ = Store(value);
    attribute.valueLength_ = static_cast<uint32_t>(value.size());
    attributes_.push_back(attribute);
    ++nodes_[open_.back()].attributeCount_;
}

void TreeBuilder::EndElement()
{
    if (open_.empty())
        throw std::logic_error("end of an element never started");
    const uint32_t index = open_.back();
    open_.pop_back();
    // What was added since the start is the subtree: index 3 closed with 7 nodes in the array
    // gives 4, covering nodes 3 to 6.
    nodes_[index].subtreeEnd_ = static_cast<uint32_t>(nodes_.size()) - index;
    openText_ = kNone;
}

void TreeBuilder::Characters(std::u16string_view chars, bool cdata)
{
    if (open_.empty())
        return;  // outside the root: no node holds it
    if (!cdata && openText_ != kNone) {
        // The run is the last thing stored: its characters grow in place.
        if (chars.size() >= UINT32_MAX - chars_.size())
            throw std::length_error("description too large");
        chars_.append(chars);
        nodes_[openText_].textLength_ += static_cast<uint32_t>(chars.size());
        return;
    }
    const uint32_t index = AddNode(cdata ? Node::Kind::kCData : Node::Kind::kText);
    const uint32_t offset = Store(chars);
    nodes_[index].textOffset_ = offset;
    nodes_[index].textLength_ = static_cast<uint32_t>(chars.size());
    // A CDATA run is not left open, so text that follows it starts a node of its own.
    openText_ = cdata ? kNone : index;
}

const Node* TreeBuilder::Finish()
{
    // An element still open means the events stopped early, so no root is answered.
    if (nodes_.empty() || !open_.empty())
        return nullptr;
    for (Node& node : nodes_) {
        node.text_ = chars_.data() + node.textOffset_;
        node.attributes_ = node.attributeCount_ != 0 ? attributes_.data() + node.attributeIndex_ : nullptr;
    }
    for (Attribute& attribute : attributes_) {
        attribute.name_ = chars_.data() + attribute.nameOffset_;
        attribute.value_ = chars_.data() + attribute.valueOffset_;
    }
    // The comparison reads names through name_, so this must follow the loop above. Sorting stays
    // inside one element's block, which keeps attributeIndex_ and the count right.
    for (const Node& node : nodes_) {
        if (node.attributeCount_ > 1) {
            Attribute* first = attributes_.data() + node.attributeIndex_;
            std::sort(first, first + node.attributeCount_,
                      [](const Attribute& a, const Attribute& b) { return a.Name() < b.Name(); });
        }
    }
    return nodes_.data();
}

}  // namespace caraf
