/*
 * Turns the plain description structures into XML text, in a full form for a title package and a
 * smaller one for a content file. Both build a single string through XmlText, which appends in
 * call order and keeps no stack of open elements, so the functions here must pair each start tag
 * with its close themselves. In the full form WriteTitleDescription calls WriteTrack for each
 * track, which hands on to WriteMetadata and WriteTrackParts. New ids are drawn as the elements
 * are written, so the order of the writing calls also decides which element gets which id.
 */
#include "core/caraf/caraf_writer.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/caraf/package_form.h"
#include "core/caraf/tick_ids.h"
#include "core/caraf/xml_escape.h"
#include "core/util/ids.h"

namespace caraf {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Builds the text line by line; attributes are always escaped.
class XmlText {
public:
    using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

    void Prolog()
    {
        // XML allows nothing before the declaration, not even a blank, so this must be the first
        // call on an empty buffer.
        out_ += "<?xml version=\"1.0\" encoding=\"shift_jis\"?>";
        out_ += kLineEnd;
        out_ += "<!DOCTYPE CARAF SYSTEM \"caraf.dtd\">";
        out_ += kLineEnd;
    }
    void Open(int indent, std::string_view name)
    {
        // The tag is left unfinished: the caller adds attributes and then ">" or "/>".
        out_.append(static_cast<size_t>(indent), '\t');
        out_ += '<';
        out_ += name;
    }
    void Attribute(std::string_view name, std::string_view value)
    {
        out_ += ' ';
        AttributeBody(name, value);
    }
    // One attribute followed by a space, as the metadata elements are written.
    void SpacedAttribute(std::string_view name, std::string_view value)
    {
        // The space comes after the attribute here, so the caller must have written one after the
        // element name.
        AttributeBody(name, value);
        out_ += ' ';
    }
    // <name a="v" ...> on a line of its own.
    void StartTag(int indent, std::string_view name, Attributes attributes)
    {
        Tag(indent, name, attributes);
        Raw(">");
        EndLine();
    }
    // <name a="v" .../>
    void EmptyTag(int indent, std::string_view name, Attributes attributes)
    {
        Tag(indent, name, attributes);
        Raw("/>");
        EndLine();
    }
    // <name a="v" ...>content</name>, the content escaped.
    void TextElement(int indent, std::string_view name, Attributes attributes, std::string_view content)
    {
        // Empty content still gives a start and an end tag, <MARKER ...></MARKER>, unlike
        // EmptyTag. No white space is put around the content, as it would become part of the text.
        Tag(indent, name, attributes);
        Raw(">");
        Content(content);
        CloseInline(name);
        EndLine();
    }
    // Nothing is escaped here, so this is for markup; text from a description goes through Content
    // or an attribute.
    void Raw(std::string_view text) { out_ += text; }
    void Content(std::string_view text) { AppendEscapedContent(out_, text); }
    void EndLine() { out_ += kLineEnd; }
    void Close(int indent, std::string_view name)
    {
        out_.append(static_cast<size_t>(indent), '\t');
        CloseInline(name);
        EndLine();
    }
    void CloseInline(std::string_view name)
    {
        out_ += "</";
        out_ += name;
        out_ += '>';
    }
    // Moves the text out, so the object is finished with after this call.
    std::string Take() { return std::move(out_); }

private:
    void Tag(int indent, std::string_view name, Attributes attributes)
    {
        Open(indent, name);
        for (const auto& [attribute, value] : attributes)
            Attribute(attribute, value);
    }
    void AttributeBody(std::string_view name, std::string_view value)
    {
        // The name is written as it stands and must already be a valid XML name; the value is the
        // part that gets escaped.
        out_ += name;
        out_ += "=\"";
        AppendEscapedAttribute(out_, value);
        out_ += '"';
    }
    std::string out_;
};

// The map's entries that can be attributes, in ascending tag order.
TagValues AttributeEntries(const TagValues& entries)
{
    TagValues usable;
    for (const auto& entry : entries) {
        if (IsXmlName(entry.first))
            usable.push_back(entry);
    }
    // Entries with equal tags keep the order they had in the list.
    std::stable_sort(usable.begin(), usable.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return usable;
}

// Writes one METADATA block for a title or a track. One attribute NAME with value A gives
// <METADATA NAME="A" >, the space before the bracket coming from SpacedAttribute.
void WriteMetadata(XmlText& xml, int indent, const Metadata& metadata)
{
    xml.Open(indent, "METADATA");
    xml.Raw(" ");
    for (const auto& [tag, value] : AttributeEntries(metadata.metadata))
        xml.SpacedAttribute(tag, value);
    xml.Raw(">");
    xml.EndLine();
    // Here the tag is an attribute's value, not its name, so it need not be a valid XML name:
    // entries are neither filtered nor sorted.
    for (const auto& [tag, value] : metadata.userData)
        xml.TextElement(indent + 1, "USERDATA", {{"TAG", tag}}, value);
    // Written even without entries, as <ROMANIZED_METADATA />; the content file's form leaves the
    // element out instead.
    xml.Open(indent + 1, "ROMANIZED_METADATA");
    xml.Raw(" ");
    for (const auto& [tag, value] : AttributeEntries(metadata.romanized))
        xml.SpacedAttribute(tag, value);
    xml.Raw("/>");
    xml.EndLine();
    xml.Close(indent, "METADATA");
}

void WriteSlideButton(XmlText& xml, const SlideButton& button)
{
    xml.StartTag(6, "BUTTON", {{"INDEX", std::to_string(button.index)}});
    xml.EmptyTag(7, "GRAPHICBUTTON",
                 {{"X", std::to_string(button.x)},
                  {"Y", std::to_string(button.y)},
                  {"WIDTH", std::to_string(button.width)},
                  {"HEIGHT", std::to_string(button.height)},
                  {"NORMAL_CEL", PackageFormOfReference(button.normalCel)},
                  {"SELECT_CEL", PackageFormOfReference(button.selectCel)},
                  {"ACTION_CEL", PackageFormOfReference(button.actionCel)}});
    xml.Close(6, "BUTTON");
}

// Writes what follows a track's metadata, grouped by kind: links, texts, files, markers,
// slideshows. URL, TEXT and SLIDESHOW draw a new id on each writing, while FILE and SLIDE keep the
// id stored in the model.
void WriteTrackParts(XmlText& xml, const Track& track, const NewIdFunction& newId)
{
    for (const Url& url : track.urls)
        xml.EmptyTag(4, "URL", {{"ID", newId()}, {"HREF", url.href}, {"LABEL", url.label}});
    for (const Text& text : track.texts)
        xml.TextElement(4, "TEXT", {{"ID", newId()}, {"LABEL", text.label}, {"TYPE", text.type}}, text.text);
    for (const FileEntry& file : track.files)
        xml.EmptyTag(4, "FILE",
                     {{"ID", file.id},
                      {"FILE_CEL", PackageFormOfReference(file.cel)},
                      {"NAME", file.name},
                      {"TYPE", file.type}});
    // The MARKERS element is written even when the track has no markers.
    xml.StartTag(4, "MARKERS", {});
    for (const Marker& marker : track.markers) {
        xml.TextElement(5, "MARKER",
                        {{"TIME", std::to_string(marker.time)},
                         {"ADDRESS", std::to_string(marker.address)},
                         {"NAME", marker.name}},
                        "");
    }
    xml.Close(4, "MARKERS");
    for (const Slideshow& show : track.slideshows) {
        xml.StartTag(4, "SLIDESHOW", {{"ID", newId()}, {"INTERVAL", std::to_string(show.interval)}});
        for (const Slide& slide : show.slides) {
            // An initializer_list does not own its pairs. Initialising this variable directly from
            // the braces keeps them alive for the whole iteration, so both branches can use it;
            // assigning a braced list to it later would leave it pointing at destroyed strings.
            const XmlText::Attributes attributes = {
                {"ID", slide.id}, {"NAME", slide.name}, {"IMAGE_CEL", PackageFormOfReference(slide.imageCel)}};
            // A slide without buttons goes on one line, with no line break inside the element.
            if (slide.buttons.empty()) {
                xml.TextElement(5, "SLIDE", attributes, "");
                continue;
            }
            xml.StartTag(5, "SLIDE", attributes);
            for (const SlideButton& button : slide.buttons)
                WriteSlideButton(xml, button);
            xml.Close(5, "SLIDE");
        }
        xml.Close(4, "SLIDESHOW");
    }
}

void WriteTrack(XmlText& xml, const Track& track, const NewIdFunction& newId)
{
    // The track's id is drawn before those of its parts, because this tag is written first.
    xml.StartTag(3, "TRACK",
                 {{"ID", newId()},
                  {"ISRC", track.isrc},
                  {"AUDIO_CEL", PackageFormOfReference(track.audioCel)},
                  {"TSM_CEL", PackageFormOfReference(track.tsmCel)},
                  {"THUMBNAIL_CEL", PackageFormOfReference(track.thumbnailCel)},
                  {"DURATION", std::to_string(track.duration)}});
    WriteMetadata(xml, 4, track.metadata);
    WriteTrackParts(xml, track, newId);
    xml.Close(3, "TRACK");
}

// The content file's METADATA: NAME and ARTIST when present, then the romanized pair when either exists.
void WriteContentFileMetadata(XmlText& xml, const ContentFileDescription& file)
{
    // With neither name nor artist the element is still written, as <METADATA >.
    xml.Open(0, "METADATA");
    xml.Raw(" ");
    if (!file.name.empty())
        xml.SpacedAttribute("NAME", file.name);
    if (!file.artist.empty())
        xml.SpacedAttribute("ARTIST", file.artist);
    xml.Raw(">");
    xml.EndLine();
    // One romanized value is enough to write both attributes; the missing one becomes an empty
    // string.
    if (!file.romanizedName.empty() || !file.romanizedArtist.empty()) {
        xml.EmptyTag(0, "ROMANIZED_METADATA", {{"NAME", file.romanizedName}, {"ARTIST", file.romanizedArtist}});
    }
    xml.Close(0, "METADATA");
}

}  // namespace

std::string NewDescriptionId()
{
    std::string id;
    zov::NewGuidString(id);
    return id;
}

std::string WriteTitleDescription(const Title& title, const NewIdFunction& newId)
{
    // Summed in 64 bits: 1,000 tracks of 3,600,000 give 3,600,000,000, past the int32 limit of
    // 2,147,483,647. A title without tracks gets 0.
    int64_t duration = 0;
    for (const Track& track : title.tracks)
        duration += track.duration;

    XmlText xml;
    xml.Prolog();
    xml.StartTag(0, "CARAF", {});
    // The UPC is written three times, as UPC, as SELECTION and as the PLAYLIST's ID, so an empty
    // one would blank all three.
    xml.StartTag(1, "TITLE",
                 {{"VERSION", "01.00"},
                  {"UPC", title.upc},
                  {"SELECTION", title.upc},
                  {"NAME", title.name},
                  {"CREATIONDATE", title.creationDate},
                  {"LANGUAGE", "jp"}});
    xml.StartTag(2, "PLAYLIST", {{"ID", title.upc}, {"DURATION", std::to_string(duration)}, {"ONSTART", "TRACK"}});
    WriteMetadata(xml, 4, title.metadata);
    for (const Track& track : title.tracks)
        WriteTrack(xml, track, newId);
    xml.Close(2, "PLAYLIST");
    xml.Close(1, "TITLE");
    xml.Close(0, "CARAF");
    return xml.Take();
}

std::string WriteContentFileDescription(const ContentFileDescription& file, TickIdSource& ids)
{
    // Drawn once and kept, because TITLE's UPC and PLAYLIST's ID must carry the same value.
    // Further ids go to the track, the slideshow and then the slides, in that order.
    const std::string upc = ids.Next();
    char duration[16];
    // Pads with zeros to eight digits: 215000 becomes 00215000. Longer numbers are not cut, and
    // the longest 32-bit value, 11 characters with its sign, fits the buffer.
    std::snprintf(duration, sizeof duration, "%08d", file.durationMs);

    XmlText xml;
    xml.Prolog();
    xml.StartTag(0, "CARAF", {});
    xml.StartTag(1, "TITLE",
                 {{"CREATIONDATE", file.creationDate}, {"UPC", upc}, {"VERSION", "01.00"}, {"LANGUAGE", "jp"}});
    xml.StartTag(0, "PLAYLIST", {{"ID", upc}});
    WriteContentFileMetadata(xml, file);
    xml.StartTag(0, "TRACK",
                 {{"ID", ids.Next()}, {"ISRC", file.isrc}, {"AUDIO_CEL", file.audioCel}, {"DURATION", duration}});
    // The same metadata block is written twice, under PLAYLIST and again under TRACK.
    WriteContentFileMetadata(xml, file);
    xml.StartTag(0, "SLIDESHOW", {{"ID", ids.Next()}});
    // Cels are written here as given, without the PackageFormOfReference step of the title form.
    // With no slides the SLIDESHOW element stays empty.
    for (const std::string& cel : file.slideCels)
        xml.EmptyTag(0, "SLIDE", {{"ID", ids.Next()}, {"IMAGE_CEL", cel}});
    xml.Close(0, "SLIDESHOW");
    xml.Close(0, "TRACK");
    xml.Close(0, "PLAYLIST");
    xml.Close(0, "TITLE");
    xml.Close(0, "CARAF");
    return xml.Take();
}

}  // namespace caraf
