// Making texts safe inside the XML of a description.
#pragma once

#include <string>
#include <string_view>

namespace caraf {

// Attribute values: the five markup characters become entities (the core's EscapeXml), and tab, CR and
// LF become character references so that a parser's normalisation keeps them. Other control bytes cannot
// appear in XML 1.0 and are dropped. Code page 932 trail bytes are never below 0x40, so none of these
// bytes can be the second half of a double-byte character.
void AppendEscapedAttribute(std::string& out, std::string_view text);
// Element content: as above, but tab and LF stay as they are; CR becomes a reference.
void AppendEscapedContent(std::string& out, std::string_view text);

// True for a name that can be written as an attribute name: ASCII letters, digits and "_.-:", not
// starting with a digit, "." or "-".
bool IsXmlName(std::string_view name);

}  // namespace caraf
