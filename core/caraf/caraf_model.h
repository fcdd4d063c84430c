// What a CARAF description says, as plain values: the writer turns this into the XML text and the reader
// turns the XML text back into it. Texts are Shift-JIS (code page 932), as everywhere in the core.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace caraf {

using TagValues = std::vector<std::pair<std::string, std::string>>;

struct Metadata {
    TagValues metadata;   // written as attributes in ascending tag order
    TagValues userData;   // USERDATA elements in the given order
    TagValues romanized;  // attributes of ROMANIZED_METADATA
};

struct Url {
    std::string href;
    std::string label;
};

struct Text {
    std::string type;
    std::string label;
    std::string text;
};

struct FileEntry {
    std::string id;
    std::string cel;
    std::string name;
    std::string type;
};

struct Marker {
    int32_t time = 0;
    uint32_t address = 0;
    std::string name;
};

// A graphic button of a slide: its place and size on the page and the pictures of its states.
struct SlideButton {
    int32_t index = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string normalCel;
    std::string selectCel;
    std::string actionCel;
};

struct Slide {
    std::string id;
    std::string name;
    std::string imageCel;
    // Written as BUTTON elements when given; the library's own snapshots give none, so a slide of
    // theirs stays an empty element.
    std::vector<SlideButton> buttons{};
};

struct Slideshow {
    std::string id;  // the reader fills it; the writer makes a new one
    int32_t interval = 0;
    std::vector<Slide> slides;
};

struct Track {
    std::string id;  // the reader fills it; the writer makes a new one
    std::string name;          // the reader fills these three from the TRACK element itself
    std::string artist;
    std::string durationText;
    std::string isrc;
    std::string audioCel;  // references as the objects hold them; the writer writes them in package form
    std::string tsmCel;
    std::string thumbnailCel;
    int32_t duration = 0;
    Metadata metadata;
    std::vector<Url> urls;
    std::vector<Text> texts;
    std::vector<FileEntry> files;
    std::vector<Marker> markers;
    std::vector<Slideshow> slideshows;
};

struct Title {
    std::string version;  // the reader fills it; the writer writes "01.00"
    std::string upc;
    std::string selection;  // the reader fills it; the writer writes the UPC
    std::string name;
    std::string creationDate;
    std::string language;   // the reader fills it; the writer writes "jp"
    std::string playlistId; // the reader fills it; the writer writes the UPC
    int64_t playlistDuration = 0;  // the reader fills it; the writer sums the tracks
    Metadata metadata;
    std::vector<Track> tracks;
    bool hasPlaylist = false;                 // the reader fills these two
    std::vector<Slideshow> playlistSlideshows;
};

// The fixed subset that a freshly ripped or imported content file carries.
struct ContentFileDescription {
    std::string creationDate;
    std::string name;
    std::string artist;
    std::string romanizedName;
    std::string romanizedArtist;
    std::string isrc;          // the content id
    std::string audioCel;      // package id hex "?" audio block id hex
    int32_t durationMs = 0;
    std::vector<std::string> slideCels;  // one per picture item, package form
};

}  // namespace caraf
