#include "core/caraf/caraf_document.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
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

// The parser's memory. A document's DOM lives in a few large blocks; they are kept here for the next
// document instead of going back to the C library, which would hand them to the system and fault them
// in again for every description of a folder. Smaller allocations pass straight through.
class BlockPool final : public xc::MemoryManager {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() override
    {
        for (auto& [size, blocks] : free_)
            for (void* block : blocks)
                std::free(block);
    }

    xc::MemoryManager* getExceptionMemoryManager() override { return xc::XMLPlatformUtils::fgMemoryManager; }

    void* allocate(XMLSize_t size) override
    {
        if (size > SIZE_MAX - kHead)
            throw xc::OutOfMemoryException();
        const size_t total = size + kHead;
        void* block = nullptr;
        const auto kept = free_.find(total);
        if (kept != free_.end() && !kept->second.empty()) {
            block = kept->second.back();
            kept->second.pop_back();
            keptBytes_ -= total;
        } else {
            block = std::malloc(total);
            if (block == nullptr)
                throw xc::OutOfMemoryException();
            std::memcpy(block, &total, sizeof total);
        }
        return static_cast<char*>(block) + kHead;
    }

    void deallocate(void* pointer) override
    {
        if (pointer == nullptr)
            return;
        char* block = static_cast<char*>(pointer) - kHead;
        size_t total = 0;
        std::memcpy(&total, block, sizeof total);
        if (total >= kPooledBlock && keptBytes_ + total <= kMostKept) {
            free_[total].push_back(block);
            keptBytes_ += total;
            return;
        }
        std::free(block);
    }

private:
    static constexpr size_t kHead = alignof(std::max_align_t);  // the block's size, keeping alignment
    static constexpr size_t kPooledBlock = 4096;
    static constexpr size_t kMostKept = 32u << 20;

    std::map<size_t, std::vector<void*>> free_;
    size_t keptBytes_ = 0;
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
    // Most texts of a description are ids, numbers and tags: plain ASCII reads the same in the system's
    // code pages (932, UTF-8, 1252), with no converter needed.
    if ((codePage == 932 || codePage == CP_UTF8 || codePage == 1252) &&
        std::all_of(text, text + length, [](char16_t c) { return c < 0x80; }))
        return std::string(text, text + length);
    const auto* wide = reinterpret_cast<LPCWSTR>(text);
    const int bytes = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, wide, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// One parser, set up once: no DTD or outside entity is ever loaded and entity expansion is capped.
struct Document::Parser {
    Parser()
    {
        EnsureXercesStarted();
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        parser = std::make_unique<xc::XercesDOMParser>(nullptr, &pool);
        parser->setValidationScheme(xc::XercesDOMParser::Val_Never);
        parser->setDoNamespaces(false);
        parser->setDoSchema(false);
        parser->setLoadExternalDTD(false);
        parser->setDisableDefaultEntityResolution(true);
        parser->setCreateEntityReferenceNodes(false);
        parser->setSecurityManager(&security);
        parser->setErrorHandler(&errors);
    }

    BlockPool pool;  // outlives the parser and its documents
    xc::SecurityManager security;
    QuietErrorHandler errors;
    std::unique_ptr<xc::XercesDOMParser> parser;
};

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

    if (parser_ == nullptr)
        parser_ = std::make_unique<Parser>();
    else
        parser_->parser->resetDocumentPool();  // the previous document goes; its blocks stay in the pool

    const std::string_view input = converted ? std::string_view(*converted) : text;
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.data()), input.size(), "caraf");
    if (converted)
        source.setEncoding(u"UTF-8");
    bool failed = false;
    try {
        parser_->parser->parse(source);
    } catch (...) {
        failed = true;
    }
    if (failed || parser_->parser->getErrorCount() != 0) {
        parser_.reset();  // a parser left by an error is not trusted with the next text
        return ParseResult::kNotWellFormed;
    }
    document_ = parser_->parser->getDocument();
    return ParseResult::kOk;
}

const xc::DOMElement* Document::Root() const
{
    return document_ ? document_->getDocumentElement() : nullptr;
}

}  // namespace caraf
