// Parsing a description's bytes with Xerces-C into a tree of our own (caraf_tree.h), the one way every
// reader of descriptions does it: nothing outside the bytes is ever loaded (no DTD, no outside entity),
// entity expansion is capped, and errors end the parse with a code instead of an exception. The parser
// reports the text as events (SAX2) rather than building its own DOM, which cost far more than the scan.
//
// The declared encoding is honoured: Shift-JIS (and its aliases) is converted as code page 932 by us, so
// that 0x5C and 0x7E keep their code page meaning; a text without a declaration is UTF-8 when it is valid
// UTF-8 and code page 932 otherwise; every other declaration is left to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/caraf/caraf_tree.h"

namespace caraf {

enum class ParseResult {
    kOk,
    kBadEncoding,    // declared or taken as code page 932 but not valid code page 932
    kNotWellFormed,  // the parser refused the text
};

// A parsed description; the tree lives until the next Parse or as long as this object. One object may
// parse many descriptions in turn (a folder scan does): its parser, the parser's large blocks, the
// converted text and the tree's storage are kept from one to the next, so that each description does not
// pay for a new parser and a new heap.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    ParseResult Parse(const uint8_t* bytes, size_t size);
    // The root element, or null before a successful parse.
    const Node* Root() const { return root_; }
    // Lets the tree, the parsers and every kept block go, once no more descriptions are to come for a while;
    // the next Parse starts afresh.
    void Release();

private:
    struct Parser;
    std::unique_ptr<Parser> parsers_[2];  // the full scanner's, the well-formedness scanner's
    std::u16string converted_;  // a code page 932 text as the parser reads it; kept for the next one
    TreeBuilder tree_;
    const Node* root_ = nullptr;
};

// Starts Xerces once for the process; it is left up, since other modules may parse at the same time.
void EnsureXercesStarted();

// Parsed text in code page `codePage` (932 inside the system); a character the code page lacks becomes "?".
std::string Narrow(std::u16string_view text, unsigned codePage);

// The declared encoding of an XML text ("" when it has no declaration), as written.
std::string DeclaredEncoding(std::string_view text);

}  // namespace caraf
