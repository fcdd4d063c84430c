#include "core/caraf/caraf_reader.h"

#include <memory>
#include <string_view>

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

// Xerces is set up once for the process and left up: other modules may parse at the same time.
void EnsureXercesStarted()
{
    static const bool started = [] {
        xc::XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)started;
}

// Keeps the parser quiet: errors end the parse and are answered with a code.
class ThrowingErrorHandler : public xc::HandlerBase {
public:
    void warning(const xc::SAXParseException&) override {}
};

std::u16string_view View(const XMLCh* text)
{
    return text ? std::u16string_view(text, xc::XMLString::stringLen(text)) : std::u16string_view();
}

bool NameIs(const xc::DOMNode* node, std::u16string_view name) { return View(node->getNodeName()) == name; }

std::string ToCp932(const XMLCh* text)
{
    // Texts came in as code page 932, so they go back without loss.
    return platform::text::FromUtf16(View(text), CP_SJIS).value_or(std::string());
}

std::string Attr(const xc::DOMElement* element, std::u16string_view name)
{
    const std::u16string key(name);
    return ToCp932(element->getAttribute(key.c_str()));
}

int64_t Number(const std::string& text)
{
    try {
        size_t used = 0;
        const long long value = std::stoll(text, &used, 10);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

std::string TextOf(const xc::DOMElement* element) { return ToCp932(element->getTextContent()); }

template <class Visit>
void ForEachChildElement(const xc::DOMElement* parent, Visit visit)
{
    for (xc::DOMNode* node = parent->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == xc::DOMNode::ELEMENT_NODE)
            visit(static_cast<const xc::DOMElement*>(node));
    }
}

TagValues AttributesOf(const xc::DOMElement* element)
{
    TagValues values;
    const xc::DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const xc::DOMNode* attribute = attributes->item(i);
        values.emplace_back(ToCp932(attribute->getNodeName()), ToCp932(attribute->getNodeValue()));
    }
    return values;
}

void ReadMetadata(const xc::DOMElement* element, Metadata& out)
{
    out.metadata = AttributesOf(element);
    ForEachChildElement(element, [&](const xc::DOMElement* child) {
        if (NameIs(child, u"USERDATA"))
            out.userData.emplace_back(Attr(child, u"TAG"), TextOf(child));
        else if (NameIs(child, u"ROMANIZED_METADATA"))
            out.romanized = AttributesOf(child);
    });
}

void ReadSlideshow(const xc::DOMElement* element, Slideshow& out)
{
    out.id = Attr(element, u"ID");
    out.interval = static_cast<int32_t>(Number(Attr(element, u"INTERVAL")));
    ForEachChildElement(element, [&](const xc::DOMElement* child) {
        if (NameIs(child, u"SLIDE"))
            out.slides.push_back(Slide{Attr(child, u"ID"), Attr(child, u"NAME"), Attr(child, u"IMAGE_CEL")});
    });
}

void ReadTrack(const xc::DOMElement* element, Track& out)
{
    out.id = Attr(element, u"ID");
    out.isrc = Attr(element, u"ISRC");
    out.audioCel = Attr(element, u"AUDIO_CEL");
    out.tsmCel = Attr(element, u"TSM_CEL");
    out.thumbnailCel = Attr(element, u"THUMBNAIL_CEL");
    out.duration = static_cast<int32_t>(Number(Attr(element, u"DURATION")));
    ForEachChildElement(element, [&](const xc::DOMElement* child) {
        if (NameIs(child, u"METADATA")) {
            ReadMetadata(child, out.metadata);
        } else if (NameIs(child, u"URL")) {
            out.urls.push_back(Url{Attr(child, u"HREF"), Attr(child, u"LABEL")});
        } else if (NameIs(child, u"TEXT")) {
            out.texts.push_back(Text{Attr(child, u"TYPE"), Attr(child, u"LABEL"), TextOf(child)});
        } else if (NameIs(child, u"FILE")) {
            out.files.push_back(
                FileEntry{Attr(child, u"ID"), Attr(child, u"FILE_CEL"), Attr(child, u"NAME"), Attr(child, u"TYPE")});
        } else if (NameIs(child, u"MARKERS")) {
            ForEachChildElement(child, [&](const xc::DOMElement* marker) {
                if (NameIs(marker, u"MARKER"))
                    out.markers.push_back(Marker{static_cast<int32_t>(Number(Attr(marker, u"TIME"))),
                                                 static_cast<uint32_t>(Number(Attr(marker, u"ADDRESS"))),
                                                 Attr(marker, u"NAME")});
            });
        } else if (NameIs(child, u"SLIDESHOW")) {
            out.slideshows.emplace_back();
            ReadSlideshow(child, out.slideshows.back());
        }
    });
}

void ReadPlaylist(const xc::DOMElement* element, Title& out)
{
    out.playlistId = Attr(element, u"ID");
    out.playlistDuration = Number(Attr(element, u"DURATION"));
    ForEachChildElement(element, [&](const xc::DOMElement* child) {
        if (NameIs(child, u"METADATA")) {
            ReadMetadata(child, out.metadata);
        } else if (NameIs(child, u"TRACK")) {
            out.tracks.emplace_back();
            ReadTrack(child, out.tracks.back());
        }
    });
}

ReadResult ReadTitle(const xc::DOMElement* root, Title& out)
{
    if (!root || !NameIs(root, u"CARAF"))
        return kReadNoTitle;
    const xc::DOMElement* title = nullptr;
    ForEachChildElement(root, [&](const xc::DOMElement* child) {
        if (!title && NameIs(child, u"TITLE"))
            title = child;
    });
    if (!title)
        return kReadNoTitle;
    out.version = Attr(title, u"VERSION");
    out.upc = Attr(title, u"UPC");
    out.selection = Attr(title, u"SELECTION");
    out.name = Attr(title, u"NAME");
    out.creationDate = Attr(title, u"CREATIONDATE");
    out.language = Attr(title, u"LANGUAGE");
    ForEachChildElement(title, [&](const xc::DOMElement* child) {
        if (NameIs(child, u"PLAYLIST"))
            ReadPlaylist(child, out);
    });
    return kReadOk;
}

}  // namespace

ReadResult ReadTitleDescription(const uint8_t* text, size_t size, Title& out)
{
    out = Title{};
    const std::optional<std::string> utf8 =
        platform::text::Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(text), size));
    if (!utf8)
        return kReadNotCp932;
    EnsureXercesStarted();

    xc::XercesDOMParser parser;
    parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    xc::SecurityManager security;
    security.setEntityExpansionLimit(1000);
    parser.setSecurityManager(&security);
    ThrowingErrorHandler errors;
    parser.setErrorHandler(&errors);

    xc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(utf8->data()), utf8->size(), "caraf");
    input.setEncoding(u"UTF-8");
    try {
        parser.parse(input);
    } catch (...) {
        return kReadNotWellFormed;
    }
    if (parser.getErrorCount() != 0)
        return kReadNotWellFormed;
    const xc::DOMDocument* document = parser.getDocument();
    return ReadTitle(document ? document->getDocumentElement() : nullptr, out);
}

}  // namespace caraf
