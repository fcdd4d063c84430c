#include "core/caraf/caraf_document.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/text/codepage.h"

namespace caraf {

namespace xc = xercesc;

namespace {

constexpr unsigned kEntityExpansionLimit = 1000;
// A converted text larger than this is not kept for the next description.
constexpr size_t kMostKeptText = 4u << 20;

// The parser's memory. Each parse takes a few large blocks (the reader of the input with its buffers);
// they are kept here for the next document instead of going back to the C library, which would hand them
// to the system and fault them in again for every description of a folder. Smaller allocations pass
// straight through.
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

// Turns the parser's events into the tree. Errors are counted by the parser and answered after the parse;
// a fatal one ends it.
class TreeHandler final : public xc::DefaultHandler {
public:
    void Begin(TreeBuilder* tree)
    {
        tree_ = tree;
        depth_ = 0;
        inCData_ = false;
    }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xc::Attributes& attributes) override
    {
        // Namespaces are off: the qualified name is the name as written, prefix and all.
        tree_->StartElement(View(qname));
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            tree_->AddAttribute(View(attributes.getQName(i)), View(attributes.getValue(i)));
        ++depth_;
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        tree_->EndElement();
        --depth_;
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        tree_->Characters(std::u16string_view(chars, length), inCData_);
    }

    // Only a grammar could make white space ignorable; it stays text, as it would in a DOM.
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override
    {
        tree_->Characters(std::u16string_view(chars, length), false);
    }

    void processingInstruction(const XMLCh* const, const XMLCh* const) override { tree_->EndTextRun(); }
    // Comments of the document type declaration come here too; only those inside the root end a run.
    void comment(const XMLCh* const, const XMLSize_t) override
    {
        if (depth_ > 0)
            tree_->EndTextRun();
    }
    void startCDATA() override { inCData_ = true; }
    void endCDATA() override { inCData_ = false; }

private:
    static std::u16string_view View(const XMLCh* text)
    {
        return text ? std::u16string_view(text, xc::XMLString::stringLen(text)) : std::u16string_view();
    }

    TreeBuilder* tree_ = nullptr;
    size_t depth_ = 0;
    bool inCData_ = false;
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

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether the text needs what only the full scanner does: declarations of its own (an internal subset,
// whose entities and attribute defaults the well-formedness scanner skips unread), or a reference to an
// entity other than the five predefined ones. Any doubt answers yes. `text` is in an encoding that keeps
// ASCII's markup characters (UTF-8 or code page 932, whose trail bytes are never "<", ">", "&" or quotes).
bool NeedsDeclarations(std::string_view text)
{
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        if (!rest.starts_with('#') && !rest.starts_with("lt;") && !rest.starts_with("gt;") &&
            !rest.starts_with("amp;") && !rest.starts_with("apos;") && !rest.starts_with("quot;"))
            return true;
    }
    for (size_t at = text.find("<!DOCTYPE"); at != std::string_view::npos; at = text.find("<!DOCTYPE", at + 1)) {
        char quote = 0;
        size_t i = at + 9;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
                else if (c == '>' || c == '[')
                    return true;  // the scanner that skips the declaration would stop inside the literal
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                return true;
            } else if (c == '>') {
                break;
            }
        }
        if (i == text.size())
            return true;
    }
    return false;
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

std::string Narrow(std::u16string_view text, unsigned codePage)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    // Most texts of a description are ids, numbers and tags: plain ASCII reads the same in the system's
    // code pages (932, UTF-8, 1252), with no converter needed.
    if ((codePage == 932 || codePage == CP_UTF8 || codePage == 1252) &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        return std::string(text.begin(), text.end());
    // One conversion when every character has its place in the code page; only a text with one that has
    // not takes the character-by-character path that puts "?" in its place.
    if (std::optional<std::string> whole = platform::text::FromUtf16(text, codePage))
        return std::move(*whole);
    const auto* wide = reinterpret_cast<LPCWSTR>(text.data());
    const int bytes = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, wide, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// One parser, set up once: no DTD or outside entity is ever loaded and entity expansion is capped. The
// reader's defaults differ from a DOM parser's (it validates, and loads schemas and the outside DTD), so
// every setting that matters is made here. The well-formedness scanner skips the document type
// declaration and the grammar work of the full one, which costs a tenth of a folder scan; it serves every
// text that declares nothing of its own (see NeedsDeclarations), and reads those exactly as the full one.
struct Document::Parser {
    explicit Parser(bool wellFormedOnly)
    {
        EnsureXercesStarted();
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        reader.reset(xc::XMLReaderFactory::createXMLReader(&pool));
        if (wellFormedOnly)
            reader->setProperty(xc::XMLUni::fgXercesScannerName, const_cast<XMLCh*>(xc::XMLUni::fgWFXMLScanner));
        reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(xc::XMLUni::fgXercesDynamic, false);
        reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, false);
        reader->setFeature(xc::XMLUni::fgXercesSchema, false);
        reader->setFeature(xc::XMLUni::fgXercesLoadSchema, false);
        reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setFeature(xc::XMLUni::fgXercesContinueAfterFatalError, false);
        reader->setProperty(xc::XMLUni::fgXercesSecurityManager, &security);
        reader->setContentHandler(&handler);
        reader->setLexicalHandler(&handler);
        reader->setErrorHandler(&handler);
    }

    BlockPool pool;                // outlives the reader
    xc::SecurityManager security;
    TreeHandler handler;
    std::unique_ptr<xc::SAX2XMLReader> reader;
};

Document::Document() = default;
Document::~Document() = default;

void Document::Release()
{
    root_ = nullptr;
    for (std::unique_ptr<Parser>& parser : parsers_)
        parser.reset();
    std::u16string().swap(converted_);
    tree_ = TreeBuilder();
}

ParseResult Document::Parse(const uint8_t* bytes, size_t size)
{
    root_ = nullptr;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::string declared = DeclaredEncoding(text);

    // Code page 932 texts are converted here, straight to the parser's own UTF-16; the parser is told so,
    // over their declaration, and has nothing left to transcode. The storage of one text serves the next,
    // unless it grew past what is kept.
    bool converted = false;
    // A text without a declaration may still be UTF-16 or UTF-32 (the parser finds it out): NUL bytes.
    bool asciiMarkup = (declared.empty() && text.find('\0') == std::string_view::npos) ||
                       EqualsIgnoringCase(declared, "utf-8");
    if (IsShiftJisName(declared) || (declared.empty() && !IsValidUtf8(text))) {
        asciiMarkup = true;
        if (converted_.capacity() * sizeof(char16_t) > kMostKeptText)
            std::u16string().swap(converted_);
        if (!platform::text::ToUtf16(text, CP_SJIS, converted_))
            return ParseResult::kBadEncoding;
        converted = true;
    }

    const bool wellFormedOnly = asciiMarkup && !NeedsDeclarations(text);
    std::unique_ptr<Parser>& parser = parsers_[wellFormedOnly ? 1 : 0];
    if (parser == nullptr)
        parser = std::make_unique<Parser>(wellFormedOnly);
    tree_.Reset();  // the previous tree goes; its storage stays
    parser->handler.Begin(&tree_);

    const auto* input = converted ? reinterpret_cast<const XMLByte*>(converted_.data()) : bytes;
    const size_t inputSize = converted ? converted_.size() * sizeof(char16_t) : size;
    xc::MemBufInputSource source(input, inputSize, "caraf");
    source.setCopyBufToStream(false);  // the bytes outlive the parse
    if (converted) {
        source.setEncoding(std::endian::native == std::endian::little ? xc::XMLUni::fgUTF16LEncodingString
                                                                      : xc::XMLUni::fgUTF16BEncodingString);
    }
    bool failed = false;
    try {
        parser->reader->parse(source);
    } catch (...) {
        failed = true;
    }
    const Node* root = failed ? nullptr : tree_.Finish();
    if (root == nullptr || parser->reader->getErrorCount() != 0) {
        parser.reset();  // a parser left by an error is not trusted with the next text
        tree_.Reset();
        return ParseResult::kNotWellFormed;
    }
    root_ = root;
    return ParseResult::kOk;
}

}  // namespace caraf
