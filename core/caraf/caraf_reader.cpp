/*
 * Parses a CARAF text and copies what it says into a plain Title. ReadTitleDescription hands the
 * bytes to a Document, which yields a tree of elements, and ReadTitle finds the title in it. From
 * there one function per kind of element fills its own part of the result and passes nested
 * elements on to the next. All values go through the same two conversions, to code page 932 and,
 * for numbers, from decimal text. Absent attributes and unknown elements are not errors: the
 * former read as "" or 0, the latter are skipped.
 */
#include "core/caraf/caraf_reader.h"

#include <string_view>

#include "core/caraf/caraf_document.h"
#include "platform/text/codepage.h"

namespace caraf {

namespace {

bool NameIs(const Node* node, std::u16string_view name) { return node->Name() == name; }

// The conversion is all or nothing: if it fails, the whole text becomes "", with no "?" put in for
// single characters as Narrow does.
std::string ToCp932(std::u16string_view text)
{
    if (text.empty())
        return {};
    // Texts came in as code page 932, so they go back without loss.
    return platform::text::FromUtf16(text, CP_SJIS).value_or(std::string());
}

// "" when the attribute is absent.
std::string Attr(const Node* element, std::u16string_view name)
{
    const Attribute* attribute = element->FindAttribute(name);
    return attribute ? ToCp932(attribute->Value()) : std::string();
}

// Accepts a text only if stoll consumes it to the end, so "215000" gives 215000 while "03:35"
// stops after two of its five characters and gives 0. Empty and out-of-range texts make stoll
// throw and also give 0, so a caller cannot tell a bad number from a real zero.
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

std::string TextOf(const Node* element) { return ToCp932(element->TextContent()); }

template <class Visit>
void ForEachChildElement(const Node* parent, Visit visit)
{
    for (const Node* child = parent->FirstElementChild(); child; child = child->NextElementSibling())
        visit(child);
}

TagValues AttributesOf(const Node* element)
{
    TagValues values;
    for (size_t i = 0; i < element->AttributeCount(); ++i) {
        const Attribute& attribute = element->Attributes()[i];
        values.emplace_back(ToCp932(attribute.Name()), ToCp932(attribute.Value()));
    }
    return values;
}

// With several METADATA elements under one parent, the attributes of the last replace the earlier
// ones, while USERDATA entries add up in document order.
void ReadMetadata(const Node* element, Metadata& out)
{
    out.metadata = AttributesOf(element);
    ForEachChildElement(element, [&](const Node* child) {
        if (NameIs(child, u"USERDATA"))
            out.userData.emplace_back(Attr(child, u"TAG"), TextOf(child));
        else if (NameIs(child, u"ROMANIZED_METADATA"))
            out.romanized = AttributesOf(child);
    });
}

void ReadSlideshow(const Node* element, Slideshow& out)
{
    out.id = Attr(element, u"ID");
    out.interval = static_cast<int32_t>(Number(Attr(element, u"INTERVAL")));
    ForEachChildElement(element, [&](const Node* child) {
        // Only these three attributes are read; the slide's button list stays empty.
        if (NameIs(child, u"SLIDE"))
            out.slides.push_back(Slide{Attr(child, u"ID"), Attr(child, u"NAME"), Attr(child, u"IMAGE_CEL")});
    });
}

void ReadTrack(const Node* element, Track& out)
{
    out.id = Attr(element, u"ID");
    out.isrc = Attr(element, u"ISRC");
    out.audioCel = Attr(element, u"AUDIO_CEL");
    out.tsmCel = Attr(element, u"TSM_CEL");
    out.thumbnailCel = Attr(element, u"THUMBNAIL_CEL");
    out.name = Attr(element, u"NAME");
    out.artist = Attr(element, u"ARTIST");
    out.durationText = Attr(element, u"DURATION");
    // The text is kept beside the number because a duration that is not a plain integer leaves 0
    // here.
    out.duration = static_cast<int32_t>(Number(out.durationText));
    ForEachChildElement(element, [&](const Node* child) {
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
            ForEachChildElement(child, [&](const Node* marker) {
                if (NameIs(marker, u"MARKER"))
                    out.markers.push_back(Marker{static_cast<int32_t>(Number(Attr(marker, u"TIME"))),
                                                 static_cast<uint32_t>(Number(Attr(marker, u"ADDRESS"))),
                                                 Attr(marker, u"NAME")});
            });
        } else if (NameIs(child, u"SLIDESHOW")) {
            // The entry is added first and filled in place; the reference stays valid because
            // ReadSlideshow never grows this vector.
            out.slideshows.emplace_back();
            ReadSlideshow(child, out.slideshows.back());
        }
    });
}

void ReadPlaylist(const Node* element, Title& out)
{
    out.playlistId = Attr(element, u"ID");
    out.playlistDuration = Number(Attr(element, u"DURATION"));
    ForEachChildElement(element, [&](const Node* child) {
        if (NameIs(child, u"METADATA")) {
            ReadMetadata(child, out.metadata);
        } else if (NameIs(child, u"TRACK")) {
            out.tracks.emplace_back();
            ReadTrack(child, out.tracks.back());
        } else if (NameIs(child, u"SLIDESHOW")) {
            out.playlistSlideshows.emplace_back();
            ReadSlideshow(child, out.playlistSlideshows.back());
        }
    });
}

ReadResult ReadTitle(const Node* root, Title& out)
{
    if (!root || !NameIs(root, u"CARAF"))
        return kReadNoTitle;
    const Node* title = nullptr;
    ForEachChildElement(root, [&](const Node* child) {
        // The visit cannot stop early, so this test is what makes the first TITLE win.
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
    ForEachChildElement(title, [&](const Node* child) {
        if (NameIs(child, u"PLAYLIST")) {
            // Set even for an empty PLAYLIST, which tells it apart from a title with none.
            out.hasPlaylist = true;
            ReadPlaylist(child, out);
        }
    });
    return kReadOk;
}

}  // namespace

// Builds a new parser for each call; to read many descriptions, pass one Document to the other
// overload. The result owns its strings, so the document may go on return.
ReadResult ReadTitleDescription(const uint8_t* text, size_t size, Title& out)
{
    Document document;
    return ReadTitleDescription(document, text, size, out);
}

ReadResult ReadTitleDescription(Document& document, const uint8_t* text, size_t size, Title& out)
{
    // The readers append to the vectors, so a reused Title would otherwise keep its old tracks. It
    // also leaves an empty Title after any failure.
    out = Title{};
    switch (document.Parse(text, size)) {
    case ParseResult::kOk:
        return ReadTitle(document.Root(), out);
    case ParseResult::kBadEncoding:
        return kReadNotCp932;
    case ParseResult::kNotWellFormed:
        break;
    }
    return kReadNotWellFormed;
}

}  // namespace caraf
