/*
 * Escapes text in two passes shared by the attribute and content variants. EscapeXml handles the
 * markup characters first and the byte loop handles control characters second, so the ampersands
 * of references such as "&#13;" are not escaped again. The result is appended, and existing output
 * stays.
 */
#include "core/caraf/xml_escape.h"

#include "core/util/text_utils.h"

namespace caraf {

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool attribute)
{
    std::string escaped;
    zov::EscapeXml(escaped, text);
    for (char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned because a plain char may be signed: a lead byte such as 0x83 would
        // then be negative and be lost as a control character.
        if (byte >= 0x20) {
            out += c;
        } else if (c == '\r') {
            out += "&#13;";
        } else if (c == '\n') {
            out += attribute ? "&#10;" : "\n";
        } else if (c == '\t') {
            out += attribute ? "&#9;" : "\t";
        }
    }
}

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

}  // namespace

void AppendEscapedAttribute(std::string& out, std::string_view text) { AppendEscaped(out, text, true); }

void AppendEscapedContent(std::string& out, std::string_view text) { AppendEscaped(out, text, false); }

bool IsXmlName(std::string_view name)
{
    if (name.empty() || !IsNameStart(name[0]))
        return false;
    for (char c : name) {
        if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-')
            return false;
    }
    return true;
}

}  // namespace caraf
