#include "core/caraf/caraf_document.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include "platform/text/codepage.h"

namespace caraf {

namespace xc = xercesc;

namespace {

constexpr unsigned kEntityExpansionLimit = 1000;

// Keeps the parser quiet: errors end the parse and are answered with a code.
class QuietErrorHandler : public xc::HandlerBase {
public:
    void warning(const xc::SAXParseException&) override {}
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsShiftJisName(std::string_view name)
{
    const std::string lower = Lower(name);
    return lower == "shift_jis" || lower == "shift-jis" || lower == "sjis" || lower == "x-sjis" ||
           lower == "cp932" || lower == "windows-31j" || lower == "ms_kanji" || lower == "csshiftjis";
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else if (c >= 0x80)
            return false;
        if (text.size() - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

void EnsureXercesStarted()
{
    static const bool started = [] {
        xc::XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)started;
}

std::string DeclaredEncoding(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml")
        return {};
    const size_t end = text.find("?>");
    const std::string_view declaration = text.substr(0, end == std::string_view::npos ? text.size() : end);
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return {};
    size_t position = declaration.find('=', key);
    if (position == std::string_view::npos)
        return {};
    ++position;
    while (position < declaration.size() && (declaration[position] == ' ' || declaration[position] == '\t'))
        ++position;
    if (position >= declaration.size() || (declaration[position] != '"' && declaration[position] != '\''))
        return {};
    const char quote = declaration[position++];
    const size_t close = declaration.find(quote, position);
    if (close == std::string_view::npos)
        return {};
    return std::string(declaration.substr(position, close - position));
}

std::string Narrow(const char16_t* text, unsigned codePage)
{
    if (text == nullptr || *text == 0)
        return {};
    const int length = static_cast<int>(xc::XMLString::stringLen(text));
    const auto* wide = reinterpret_cast<LPCWSTR>(text);
    const int bytes = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, wide, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

Document::Document() = default;
Document::~Document() = default;

ParseResult Document::Parse(const uint8_t* bytes, size_t size)
{
    document_ = nullptr;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::string declared = DeclaredEncoding(text);

    // Code page 932 texts become UTF-8 here; the parser is told so and never transcodes them itself.
    std::optional<std::string> converted;
    if (IsShiftJisName(declared) || (declared.empty() && !IsValidUtf8(text))) {
        converted = platform::text::Cp932ToUtf8(text);
        if (!converted)
            return ParseResult::kBadEncoding;
    }

    EnsureXercesStarted();
    parser_ = std::make_unique<xc::XercesDOMParser>();
    parser_->setValidationScheme(xc::XercesDOMParser::Val_Never);
    parser_->setDoNamespaces(false);
    parser_->setDoSchema(false);
    parser_->setLoadExternalDTD(false);
    parser_->setDisableDefaultEntityResolution(true);
    parser_->setCreateEntityReferenceNodes(false);
    xc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    parser_->setSecurityManager(&security);
    QuietErrorHandler errors;
    parser_->setErrorHandler(&errors);

    const std::string_view input = converted ? std::string_view(*converted) : text;
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.data()), input.size(), "caraf");
    if (converted)
        source.setEncoding(u"UTF-8");
    bool failed = false;
    try {
        parser_->parse(source);
    } catch (...) {
        failed = true;
    }
    parser_->setSecurityManager(nullptr);
    parser_->setErrorHandler(nullptr);
    if (failed || parser_->getErrorCount() != 0) {
        parser_.reset();
        return ParseResult::kNotWellFormed;
    }
    document_ = parser_->getDocument();
    return ParseResult::kOk;
}

const xc::DOMElement* Document::Root() const
{
    return document_ ? document_->getDocumentElement() : nullptr;
}

}  // namespace caraf
