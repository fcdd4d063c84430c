// Descriptions into titles and tracks: the TITLE and its PLAYLIST, the tracks with their metadata,
// markers, attached files, links and texts.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/caraf/caraf_document.h"
#include "core/caraf/cel_reference.h"
#include "core/util/references.h"
#include "event_manager_events.h"
#include "platform/debug/debug.h"
#include "plugins/importer/dom_helpers.h"
#include "plugins/importer/package_importer.h"

namespace importer {
namespace {

// USERDATA with this tag gives the title its romanized name instead of being stored as user data.
// On a track the tag has no special meaning.
constexpr const char* kRomanizedTitleTag = "SDA_PLTXTI_TTL_1BYTE";
// A description is read whole into memory; a package claiming more is not believed.
constexpr uint32_t kMaxDescriptor = 16u << 20;
// A description's buffer larger than this is not kept for the next one.
constexpr uint32_t kMostKeptDescriptor = 1u << 20;

// Every attribute of METADATA, its USERDATA children and its ROMANIZED_METADATA, through the setters.
template <class Object, class UserData>
void ImportMetadata(const Element* owner, Object* object, UserData setUserData)
{
    const Element* metadata = FindChildElement(owner, u"METADATA");
    if (metadata == nullptr)
        return;
    // Attribute names serve as the metadata names, so GENRE="Jazz" calls the setter with "GENRE"
    // and "Jazz". Pairs with an empty name or value are left out.
    const auto setAll = [](const Element* element, auto set) {
        for (size_t i = 0; i < element->AttributeCount(); ++i) {
            const caraf::Attribute& attribute = element->Attributes()[i];
            const std::string name = Narrow(attribute.Name());
            const std::string value = Narrow(attribute.Value());
            if (!name.empty() && !value.empty())
                set(name.c_str(), value.c_str());
        }
    };
    setAll(metadata, [&](const char* name, const char* value) { object->SetMetadata(name, value); });
    // The caller supplies the setter, since a title treats one tag differently from a track. An
    // entry without a TAG or without a text child is skipped.
    ForEachChild(metadata, u"USERDATA", [&](const Element* userData) {
        const std::string tag = GetAttributeText(userData, u"TAG");
        std::string text;
        if (!tag.empty() && FirstText(userData, text))
            setUserData(tag, text);
    });
    // Looked for inside METADATA, so an owner without that element gets no romanized values
    // either.
    if (const Element* romanized = FindChildElement(metadata, u"ROMANIZED_METADATA"))
        setAll(romanized, [&](const char* name, const char* value) { object->SetRomanizedMetadata(name, value); });
}

}  // namespace

std::string CPackageImporter::CelToReference(const std::string& cel) const
{
    // A file path or a card or CD track reference is written as it stands; it stays that reference
    // rather than turning into a block of this package.
    const std::string_view text = caraf::StripBlanks(cel);
    // The form is judged on the stripped text, but a text that is not a package reference goes
    // back exactly as it came in.
    if (!caraf::IsPackageForm(text))
        return cel;
    caraf::CelReference ref = caraf::ParseCelReference(text, packageId_.data());
    // Without a "?" a text names no block of this description's reading.
    if (ref.form == caraf::CelForm::kNoMark || ref.form == caraf::CelForm::kMarkTooFar) {
        // Such a reference is made to point to this package with a block id of all zeros, whatever
        // the parser left in the two fields.
        std::memcpy(ref.packageId, packageId_.data(), packageId_.size());
        std::memset(ref.blockId, 0, sizeof ref.blockId);
    }
    std::string reference;
    zov::BuildPackUrl32(reference, ref.packageId, ref.blockId);
    return reference;
}

// Takes one description block through reading, checking, parsing and import. S_OK does not promise
// a title: a block that is too large or unreadable, or has no TITLE, is passed over with S_OK as
// well. E_FAIL means that the check or the parser rejected the description, E_OUTOFMEMORY that
// there was no room for it.
HRESULT CPackageImporter::ReadDescriptor(const char* path, int32_t descriptorBlock, int32_t param,
                                         uint32_t audioDataOffset, uint32_t audioDataSize, int32_t cookie)
{
    uint32_t size = 0;
    uint32_t packageSize = 0;
    // The size is the package's own claim, so it is bounded before anything is allocated: a claim
    // of 20 MB fails the fixed limit, and one of 5000 bytes in a package of 4000 fails the second.
    if (GetDataSize(&size, descriptorBlock) != S_OK || size > kMaxDescriptor ||
        GetPackageSize(&packageSize) != S_OK || size > packageSize)
        return S_OK;
    // The buffer only grows here and is reused: after a description of 8000 bytes, one of 3000
    // allocates nothing. From then on `size`, not the room, tells how many bytes are valid.
    if (size > descriptorRoom_) {
        descriptorBytes_.reset(new (std::nothrow) uint8_t[size]);
        // A failed allocation has already given up the old buffer, so the room must drop to 0 or
        // the next call would write through null.
        descriptorRoom_ = descriptorBytes_ ? size : 0;
        if (!descriptorBytes_)
            return E_OUTOFMEMORY;
    }
    const uint8_t* bytes = descriptorBytes_.get();
    if (ReadData(0, descriptorBytes_.get(), size, descriptorBlock) != S_OK)
        return S_OK;

    uint16_t value = 0;
    // The check sees the raw bytes before the parser does, and also yields the value that the
    // package's streams are given next.
    if (CheckDescriptor(path, bytes, size, param, audioDataOffset, audioDataSize, &value) != S_OK)
        return E_FAIL;
    for (IAspOperation* stream : packageStreams_)
        stream->SetUserWord(value);

    const caraf::ParseResult parsed = document_.Parse(bytes, size);
    if (parsed != caraf::ParseResult::kOk) {
        // The package gives no title: say why where a developer looks, since the user is told nothing.
        const std::string line = std::string("package importer: ") + (path ? path : "") +
                                 (parsed == caraf::ParseResult::kBadEncoding
                                      ? ": the description is not in the code page 932 it declares; no title\n"
                                      : ": the description is not well-formed XML; no title\n");
        OutputDebugStringA(line.c_str());
        return E_FAIL;
    }
    // From here on `bytes` may point to freed memory, so nothing below may use it, and the parsed
    // tree must not depend on it. A buffer of 3 MB is freed, one of 200 KB is kept for the next
    // description.
    if (descriptorRoom_ > kMostKeptDescriptor) {
        descriptorBytes_.reset();
        descriptorRoom_ = 0;
    }
    const Element* root = document_.Root();
    // A description without its CARAF root is searched from the document itself.
    const Element* title = nullptr;
    if (root != nullptr && root->Name() == u"TITLE")
        title = root;
    else
        title = FindChildElement(root, u"TITLE");
    // An audio data offset other than 0 makes the title read-only.
    if (title != nullptr)
        ImportTitle(title, path, param, audioDataOffset != 0 ? 1 : 0, value, cookie);
    return S_OK;
}

// Builds the whole title first and gives it to the library last, so that the library receives it
// with its tracks, menu, slideshows and streams in place. Without a PLAYLIST no title is made,
// which still counts as success.
HRESULT CPackageImporter::ImportTitle(const Element* titleElement, const char* path, int32_t, int32_t readOnly,
                                      uint16_t, int32_t cookie)
{
    const Element* playlist = FindChildElement(titleElement, u"PLAYLIST");
    if (playlist == nullptr)
        return S_OK;
    ITitle* title = Make(model_.title);
    if (title == nullptr)
        return S_OK;
    // Set before the children are imported, so that code called during their import can already
    // reach the title.
    currentTitle_ = title;
    title->Init(library_, 0, readOnly, sourceReference_.c_str());
    title->SetPackagePath(path);
    title->SetSourceCookie(cookie);
    title->SetUpc(GetAttributeText(titleElement, u"UPC").c_str());
    title->SetName(GetAttributeText(titleElement, u"NAME").c_str());
    title->SetCreationDate(GetAttributeText(titleElement, u"CREATIONDATE").c_str());
    // The order matters: the PLAYLIST's name is set after the TITLE's own and so has the last
    // word.
    title->SetName(GetAttributeText(playlist, u"NAME").c_str());
    title->SetArtist(GetAttributeText(playlist, u"ARTIST").c_str());

    ImportMetadata(playlist, title, [title](const std::string& tag, const std::string& text) {
        if (tag == kRomanizedTitleTag)
            title->SetRomanizedName(text.c_str());
        else
            title->SetUserData(tag.c_str(), text.c_str());
    });
    ImportTracks(playlist, title);
    // Only the first MENU of the playlist is used, whereas each SLIDESHOW gets its own sequence.
    if (const Element* menu = FindChildElement(playlist, u"MENU"))
        ImportTitleMenu(menu, title);
    ImportTitleSlideshow(playlist, title);
    for (IAspOperation* stream : packageStreams_)
        title->AddLinkedStream(stream);
    if (library_ != nullptr)
        library_->AddTitle(title);
    title->Release();
    return S_OK;
}

// Numbers the tracks from 1 in document order; menus and slideshows are bound by that number. A
// track that cannot be made does not use one up: if the second of three fails, the third becomes
// number 2.
void CPackageImporter::ImportTracks(const Element* playlist, ITitle* title)
{
    int32_t trackNumber = 1;
    ForEachChild(playlist, u"TRACK", [&](const Element* trackElement) {
        ITrack* track = Make(model_.track);
        if (track == nullptr)
            return;
        currentTrack_ = track;
        track->Init(library_);
        track->SetId(GetAttributeText(trackElement, u"ID").c_str());
        track->SetName(GetAttributeText(trackElement, u"NAME").c_str());
        track->SetArtist(GetAttributeText(trackElement, u"ARTIST").c_str());
        track->SetIsrc(GetAttributeText(trackElement, u"ISRC").c_str());
        // Pairs each attribute with its setter so that the three share one conversion. The setter
        // is not called for an absent or empty attribute.
        const struct {
            const char16_t* name;
            HRESULT (ITrack::*set)(const char*);
        } cels[] = {{u"AUDIO_CEL", &ITrack::SetAudioCel},
                    {u"TSM_CEL", &ITrack::SetTsmCel},
                    {u"THUMBNAIL_CEL", &ITrack::SetThumbnailCel}};
        for (const auto& cel : cels) {
            const std::string text = GetAttributeText(trackElement, cel.name);
            if (!text.empty())
                (track->*cel.set)(CelToReference(text).c_str());
        }
        // Without a DURATION the setter is not called, rather than being given 0 as if that were
        // the length.
        const std::string duration = GetAttributeText(trackElement, u"DURATION");
        if (!duration.empty())
            track->SetDuration(caraf::ParseTimeText(duration));
        if (const Element* menu = FindChildElement(trackElement, u"MENU"))
            ImportTrackMenu(menu, track, trackNumber);
        ImportMetadata(trackElement, track, [track](const std::string& tag, const std::string& text) {
            track->SetUserData(tag.c_str(), text.c_str());
        });
        ImportMarkers(trackElement, track);
        ImportTrackSlideshow(trackElement, track, trackNumber);
        // The null title makes the sequence bind to the track.
        ImportSyncSlideshow(trackElement, track, nullptr, trackNumber);
        ImportFiles(trackElement, track);
        ForEachChild(trackElement, u"URL", [&](const Element* url) {
            // NAME is preferred and LABEL is the fallback; with neither, the link is added with an
            // empty label.
            std::string label = GetAttributeText(url, u"NAME");
            if (label.empty())
                label = GetAttributeText(url, u"LABEL");
            track->AddUrl(GetAttributeText(url, u"HREF").c_str(), label.c_str());
        });
        ForEachChild(trackElement, u"TEXT", [&](const Element* textElement) {
            const std::string type = GetAttributeText(textElement, u"TYPE");
            std::string text;
            // Both a TYPE and a text child are required. The type is passed in capitals, so
            // "lyrics" and "Lyrics" arrive as the same "LYRICS".
            if (!type.empty() && FirstText(textElement, text))
                track->AddText(ToUpperCopy(type).c_str(), GetAttributeText(textElement, u"LABEL").c_str(),
                               text.c_str());
        });
        // Runs once the track is filled in, but before the title and the event's listeners get it,
        // so an override can still change it first.
        OnTrackCreated(track);
        title->AddTrack(track);
        if (eventManager_ != nullptr) {
            // The record lives on this stack frame, so handlers must not keep a pointer to it
            // after FireEvent returns. Our reference is released only afterwards, which keeps the
            // track alive during the event.
            TrackAddedEvent record{track};
            eventManager_->FireEvent(kEventTrackAdded, &record);
        }
        track->Release();
        ++trackNumber;
    });
}

void CPackageImporter::ImportMarkers(const Element* trackElement, ITrack* track)
{
    const Element* markers = FindChildElement(trackElement, u"MARKERS");
    // No test for a missing MARKERS element is needed, since a null parent simply has no children
    // to visit.
    ForEachChild(markers, u"MARKER", [&](const Element* markerElement) {
        IMarker* marker = Make(model_.marker);
        if (marker == nullptr)
            return;
        // A missing TIME or ADDRESS is read as 0, and the marker is added all the same.
        marker->Init(track, GetAttributeText(markerElement, u"NAME").c_str(), GetAttributeTime(markerElement, u"TIME"),
                     GetAttributeNumber(markerElement, u"ADDRESS"));
        track->AddMarker(marker);
        marker->Release();
    });
}

void CPackageImporter::ImportFiles(const Element* trackElement, ITrack* track)
{
    ForEachChild(trackElement, u"FILE", [&](const Element* fileElement) {
        IFileItem* item = Make(model_.fileItem);
        if (item == nullptr)
            return;
        const std::string cel = GetAttributeText(fileElement, u"FILE_CEL");
        // A file without a FILE_CEL is still added, with an empty reference.
        const std::string reference = cel.empty() ? std::string() : CelToReference(cel);
        item->Init(eventManager_, GetAttributeText(fileElement, u"ID").c_str(),
                   GetAttributeText(fileElement, u"NAME").c_str(), GetAttributeText(fileElement, u"TYPE").c_str(),
                   reference.c_str());
        track->AddFileItem(item);
        item->Release();
    });
}

}  // namespace importer
