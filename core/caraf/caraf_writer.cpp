#include "core/caraf/caraf_writer.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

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
    void Prolog()
    {
        out_ += "<?xml version=\"1.0\" encoding=\"shift_jis\"?>";
        out_ += kLineEnd;
        out_ += "<!DOCTYPE CARAF SYSTEM \"caraf.dtd\">";
        out_ += kLineEnd;
    }
    void Open(int indent, std::string_view name)
    {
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
        AttributeBody(name, value);
        out_ += ' ';
    }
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
    std::string Take() { return std::move(out_); }

private:
    void AttributeBody(std::string_view name, std::string_view value)
    {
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
    std::stable_sort(usable.begin(), usable.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return usable;
}

void WriteMetadata(XmlText& xml, int indent, const Metadata& metadata)
{
    xml.Open(indent, "METADATA");
    xml.Raw(" ");
    for (const auto& [tag, value] : AttributeEntries(metadata.metadata))
        xml.SpacedAttribute(tag, value);
    xml.Raw(">");
    xml.EndLine();
    for (const auto& [tag, value] : metadata.userData) {
        xml.Open(indent + 1, "USERDATA");
        xml.Attribute("TAG", tag);
        xml.Raw(">");
        xml.Content(value);
        xml.CloseInline("USERDATA");
        xml.EndLine();
    }
    xml.Open(indent + 1, "ROMANIZED_METADATA");
    xml.Raw(" ");
    for (const auto& [tag, value] : AttributeEntries(metadata.romanized))
        xml.SpacedAttribute(tag, value);
    xml.Raw("/>");
    xml.EndLine();
    xml.Close(indent, "METADATA");
}

void WriteTrackParts(XmlText& xml, const Track& track, const NewIdFunction& newId)
{
    for (const Url& url : track.urls) {
        xml.Open(4, "URL");
        xml.Attribute("ID", newId());
        xml.Attribute("HREF", url.href);
        xml.Attribute("LABEL", url.label);
        xml.Raw("/>");
        xml.EndLine();
    }
    for (const Text& text : track.texts) {
        xml.Open(4, "TEXT");
        xml.Attribute("ID", newId());
        xml.Attribute("LABEL", text.label);
        xml.Attribute("TYPE", text.type);
        xml.Raw(">");
        xml.Content(text.text);
        xml.CloseInline("TEXT");
        xml.EndLine();
    }
    for (const FileEntry& file : track.files) {
        xml.Open(4, "FILE");
        xml.Attribute("ID", file.id);
        xml.Attribute("FILE_CEL", PackageFormOfReference(file.cel));
        xml.Attribute("NAME", file.name);
        xml.Attribute("TYPE", file.type);
        xml.Raw("/>");
        xml.EndLine();
    }
    xml.Open(4, "MARKERS");
    xml.Raw(">");
    xml.EndLine();
    for (const Marker& marker : track.markers) {
        xml.Open(5, "MARKER");
        xml.Attribute("TIME", std::to_string(marker.time));
        xml.Attribute("ADDRESS", std::to_string(marker.address));
        xml.Attribute("NAME", marker.name);
        xml.Raw(">");
        xml.CloseInline("MARKER");
        xml.EndLine();
    }
    xml.Close(4, "MARKERS");
    for (const Slideshow& show : track.slideshows) {
        xml.Open(4, "SLIDESHOW");
        xml.Attribute("ID", newId());
        xml.Attribute("INTERVAL", std::to_string(show.interval));
        xml.Raw(">");
        xml.EndLine();
        for (const Slide& slide : show.slides) {
            xml.Open(5, "SLIDE");
            xml.Attribute("ID", slide.id);
            xml.Attribute("NAME", slide.name);
            xml.Attribute("IMAGE_CEL", PackageFormOfReference(slide.imageCel));
            xml.Raw(">");
            xml.CloseInline("SLIDE");
            xml.EndLine();
        }
        xml.Close(4, "SLIDESHOW");
    }
}

void WriteTrack(XmlText& xml, const Track& track, const NewIdFunction& newId)
{
    xml.Open(3, "TRACK");
    xml.Attribute("ID", newId());
    xml.Attribute("ISRC", track.isrc);
    xml.Attribute("AUDIO_CEL", PackageFormOfReference(track.audioCel));
    xml.Attribute("TSM_CEL", PackageFormOfReference(track.tsmCel));
    xml.Attribute("THUMBNAIL_CEL", PackageFormOfReference(track.thumbnailCel));
    xml.Attribute("DURATION", std::to_string(track.duration));
    xml.Raw(">");
    xml.EndLine();
    WriteMetadata(xml, 4, track.metadata);
    WriteTrackParts(xml, track, newId);
    xml.Close(3, "TRACK");
}

// The content file's METADATA: NAME and ARTIST when present, then the romanized pair when either exists.
void WriteContentFileMetadata(XmlText& xml, const ContentFileDescription& file)
{
    xml.Open(0, "METADATA");
    xml.Raw(" ");
    if (!file.name.empty())
        xml.SpacedAttribute("NAME", file.name);
    if (!file.artist.empty())
        xml.SpacedAttribute("ARTIST", file.artist);
    xml.Raw(">");
    xml.EndLine();
    if (!file.romanizedName.empty() || !file.romanizedArtist.empty()) {
        xml.Open(0, "ROMANIZED_METADATA");
        xml.Attribute("NAME", file.romanizedName);
        xml.Attribute("ARTIST", file.romanizedArtist);
        xml.Raw("/>");
        xml.EndLine();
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
    int64_t duration = 0;
    for (const Track& track : title.tracks)
        duration += track.duration;

    XmlText xml;
    xml.Prolog();
    xml.Open(0, "CARAF");
    xml.Raw(">");
    xml.EndLine();
    xml.Open(1, "TITLE");
    xml.Attribute("VERSION", "01.00");
    xml.Attribute("UPC", title.upc);
    xml.Attribute("SELECTION", title.upc);
    xml.Attribute("NAME", title.name);
    xml.Attribute("CREATIONDATE", title.creationDate);
    xml.Attribute("LANGUAGE", "jp");
    xml.Raw(">");
    xml.EndLine();
    xml.Open(2, "PLAYLIST");
    xml.Attribute("ID", title.upc);
    xml.Attribute("DURATION", std::to_string(duration));
    xml.Attribute("ONSTART", "TRACK");
    xml.Raw(">");
    xml.EndLine();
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
    const std::string upc = ids.Next();
    char duration[16];
    std::snprintf(duration, sizeof duration, "%08d", file.durationMs);

    XmlText xml;
    xml.Prolog();
    xml.Open(0, "CARAF");
    xml.Raw(">");
    xml.EndLine();
    xml.Open(1, "TITLE");
    xml.Attribute("CREATIONDATE", file.creationDate);
    xml.Attribute("UPC", upc);
    xml.Attribute("VERSION", "01.00");
    xml.Attribute("LANGUAGE", "jp");
    xml.Raw(">");
    xml.EndLine();
    xml.Open(0, "PLAYLIST");
    xml.Attribute("ID", upc);
    xml.Raw(">");
    xml.EndLine();
    WriteContentFileMetadata(xml, file);
    xml.Open(0, "TRACK");
    xml.Attribute("ID", ids.Next());
    xml.Attribute("ISRC", file.isrc);
    xml.Attribute("AUDIO_CEL", file.audioCel);
    xml.Attribute("DURATION", duration);
    xml.Raw(">");
    xml.EndLine();
    WriteContentFileMetadata(xml, file);
    xml.Open(0, "SLIDESHOW");
    xml.Attribute("ID", ids.Next());
    xml.Raw(">");
    xml.EndLine();
    for (const std::string& cel : file.slideCels) {
        xml.Open(0, "SLIDE");
        xml.Attribute("ID", ids.Next());
        xml.Attribute("IMAGE_CEL", cel);
        xml.Raw("/>");
        xml.EndLine();
    }
    xml.Close(0, "SLIDESHOW");
    xml.Close(0, "TRACK");
    xml.Close(0, "PLAYLIST");
    xml.Close(0, "TITLE");
    xml.Close(0, "CARAF");
    return xml.Take();
}

}  // namespace caraf
