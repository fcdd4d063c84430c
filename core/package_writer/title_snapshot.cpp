/*
 * Copies a title and its tracks out of the content model's interfaces into plain strings and
 * vectors, and passes that copy to the package writer. WriteTitleObject runs the whole path:
 * SnapshotTitle fills the request, WriteTitlePackage writes it, then the UPC goes back into the
 * title and the new slide references go to the caller. The readers share one convention: TakeText
 * frees received strings, Held releases enumerators, and a failed text conversion ends the
 * snapshot with E_OUTOFMEMORY. Slide pages are gathered in the same order as the slides, which
 * lets a slide index lead back to its page.
 */
#include "core/package_writer/title_snapshot.h"

#include <cstring>

#include "core/util/bstr_text.h"
#include "core/util/ids.h"
#include "platform/win32.h"
#include "track_texts.h"

namespace package_writer {

namespace {

// Takes a BSTR handed out by a getter: frees it and answers its narrow text.
HRESULT TakeText(BSTR text, std::string& out)
{
    const HRESULT result = zov::BstrToNarrow(text, out);
    // Freed whether or not the conversion worked, so callers have nothing to clean up on failure.
    SysFreeString(text);
    return result;
}

// Takes a getter with a single BSTR out parameter as a member pointer, such as &ITitle::GetUpc. A
// failing getter leaves `out` empty and still counts as success; only a failed conversion is
// reported.
template <class Object, class Getter>
HRESULT GetText(Object* object, Getter getter, std::string& out)
{
    BSTR text = nullptr;
    out.clear();
    if (FAILED((object->*getter)(&text)))
        return S_OK;  // an absent text is written empty
    return TakeText(text, out);
}

// Releases one reference when it leaves scope.
template <class T>
struct Held {
    T* object = nullptr;
    ~Held()
    {
        if (object != nullptr)
            object->Release();
    }
};

// Takes over the enumerator's reference. A null enumerator reads as an empty map.
HRESULT ReadMap(IEnumMetadata* enumerator, caraf::TagValues& out)
{
    Held<IEnumMetadata> held{enumerator};
    BSTR tag = nullptr;
    BSTR value = nullptr;
    while (enumerator != nullptr && enumerator->Next(&tag, &value) == S_OK) {
        std::string t;
        std::string v;
        // Both strings go through TakeText before either result is tested; returning after the
        // first failure would leak the second.
        const HRESULT a = TakeText(tag, t);
        const HRESULT b = TakeText(value, v);
        if (FAILED(a) || FAILED(b))
            return E_OUTOFMEMORY;
        // Appended without a lookup, so a repeated tag stays as a further pair, in enumerator
        // order.
        out.emplace_back(std::move(t), std::move(v));
    }
    return S_OK;
}

// Title and track hold the same three maps.
template <class Object>
HRESULT ReadMetadata(Object* object, caraf::Metadata& out)
{
    // The create calls are not checked: a pointer still null afterwards simply gives an empty map.
    IEnumMetadata* metadata = nullptr;
    IEnumMetadata* userData = nullptr;
    IEnumMetadata* romanized = nullptr;
    object->CreateMetadataEnumerator(&metadata);
    object->CreateUserDataEnumerator(&userData);
    object->CreateRomanizedMetadataEnumerator(&romanized);
    // All three maps are read before any result is tested, because ReadMap is also what releases
    // each enumerator.
    const HRESULT a = ReadMap(metadata, out.metadata);
    const HRESULT b = ReadMap(userData, out.userData);
    const HRESULT c = ReadMap(romanized, out.romanized);
    return FAILED(a) || FAILED(b) || FAILED(c) ? E_OUTOFMEMORY : S_OK;
}

// Hands out each item of an object enumerator (no references are added by Next).
template <class Item, class Visit>
HRESULT ForEachItem(IZovEnumerator<Item>* enumerator, Visit visit)
{
    // Releases the enumerator on the early return as well as at the normal end.
    Held<IZovEnumerator<Item>> held{enumerator};
    Item* item = nullptr;
    uint32_t fetched = 0;
    // A failing Next ends the walk just as running out of items does, and the result is still
    // S_OK. Only a failure from `visit` reaches the caller.
    while (enumerator != nullptr && SUCCEEDED(enumerator->Next(1, &item, &fetched)) && fetched == 1) {
        const HRESULT result = visit(item);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

// Appends URLs, texts, files and markers to `out`, so it expects a track whose lists are still
// empty. The first failed conversion stops it and leaves the later lists unread.
HRESULT ReadTrackParts(ITrack* track, caraf::Track& out)
{
    int32_t urls = 0;
    track->GetUrlCount(&urls);
    for (int32_t i = 0; i < urls; ++i) {
        BSTR href = nullptr;
        BSTR label = nullptr;
        caraf::Url url;
        // An unreadable URL is left out and the rest are kept, so positions in out.urls can differ
        // from the track's own.
        if (FAILED(track->GetUrl(i, &href, &label)))
            continue;
        const HRESULT a = TakeText(href, url.href);
        const HRESULT b = TakeText(label, url.label);
        if (FAILED(a) || FAILED(b))
            return E_OUTOFMEMORY;
        out.urls.push_back(std::move(url));
    }
    IEnumTexts* texts = nullptr;
    track->CreateTextEnumerator(&texts);
    // Held from here because the loop below can return early.
    Held<IEnumTexts> heldTexts{texts};
    BSTR type = nullptr;
    BSTR label = nullptr;
    BSTR text = nullptr;
    while (texts != nullptr && texts->Next(&type, &label, &text) == S_OK) {
        caraf::Text entry;
        const HRESULT a = TakeText(type, entry.type);
        const HRESULT b = TakeText(label, entry.label);
        const HRESULT c = TakeText(text, entry.text);
        if (FAILED(a) || FAILED(b) || FAILED(c))
            return E_OUTOFMEMORY;
        out.texts.push_back(std::move(entry));
    }
    IEnumFileItems* files = nullptr;
    track->CreateFileItemEnumerator(&files);
    HRESULT result = ForEachItem(files, [&](IFileItem* item) {
        caraf::FileEntry file;
        if (FAILED(GetText(item, &IFileItem::GetId, file.id)) || FAILED(GetText(item, &IFileItem::GetFileCel, file.cel)) ||
            FAILED(GetText(item, &IFileItem::GetName, file.name)) || FAILED(GetText(item, &IFileItem::GetType, file.type)))
            return E_OUTOFMEMORY;
        out.files.push_back(std::move(file));
        return S_OK;
    });
    if (FAILED(result))
        return result;
    IEnumMarkers* markers = nullptr;
    track->CreateMarkerEnumerator(&markers);
    return ForEachItem(markers, [&](IMarker* item) {
        caraf::Marker marker;
        int32_t address = 0;
        item->GetTime(&marker.time);
        item->GetAddress(&address);
        // The cast keeps the bit pattern: -1 from the interface becomes 4294967295.
        marker.address = static_cast<uint32_t>(address);
        if (FAILED(GetText(item, &IMarker::GetName, marker.name)))
            return E_OUTOFMEMORY;
        out.markers.push_back(std::move(marker));
        return S_OK;
    });
}

// Every page sequence of the track; the one playing at time 0 also gives its pages to `slidePages`.
HRESULT ReadSlideshows(ITrack* track, caraf::Track& out, int* slideshowIndex, std::vector<IMenuPage*>* slidePages)
{
    // Looked up only when the caller wants the time-0 slideshow. If the lookup fails, no sequence
    // matches and the index stays at -1.
    IPageSequence* atZero = nullptr;
    if (slideshowIndex != nullptr && FAILED(track->FindPageSequenceAt(0, &atZero)))
        atZero = nullptr;
    IEnumPageSequences* sequences = nullptr;
    track->CreatePageSequenceEnumerator(&sequences);
    return ForEachItem(sequences, [&](IPageSequence* sequence) {
        caraf::Slideshow show;
        sequence->GetValue(&show.interval);
        // Matched by object identity. The test for a negative index lets only the first match
        // count, so pages of a second one are not mixed in.
        const bool isAtZero = sequence == atZero && slideshowIndex != nullptr && *slideshowIndex < 0;
        IEnumMenuPages* pages = nullptr;
        sequence->CreatePageEnumerator(&pages);
        const HRESULT result = ForEachItem(pages, [&](IMenuPage* page) {
            caraf::Slide slide;
            if (FAILED(GetText(page, &IMenuPage::GetId, slide.id)) || FAILED(GetText(page, &IMenuPage::GetName, slide.name)))
                return E_OUTOFMEMORY;
            // A plain character pointer, not a BSTR, so it is copied and not freed here.
            const char* cel = page->GetImageCel();
            slide.imageCel = cel != nullptr ? cel : "";
            show.slides.push_back(std::move(slide));
            // Added right after its slide, so slidePages[n] belongs to slides[n]. The pointer
            // carries no reference of its own and is good only while the model keeps the page
            // alive.
            if (isAtZero)
                slidePages->push_back(page);
            return S_OK;
        });
        // Set before the push, when the size equals the position the show is about to take: with
        // two shows stored, the index is 2.
        if (isAtZero)
            *slideshowIndex = static_cast<int>(out.slideshows.size());
        out.slideshows.push_back(std::move(show));
        return result;
    });
}

// Each stage runs only if the one before succeeded; after a failure `out` is partly filled and not
// fit for writing.
HRESULT ReadTrack(ITrack* track, caraf::Track& out, int* slideshowIndex, std::vector<IMenuPage*>* slidePages)
{
    if (FAILED(GetText(track, &ITrack::GetIsrc, out.isrc)) || FAILED(GetText(track, &ITrack::GetAudioCel, out.audioCel)) ||
        FAILED(GetText(track, &ITrack::GetTsmCel, out.tsmCel)) ||
        FAILED(GetText(track, &ITrack::GetThumbnailCel, out.thumbnailCel)))
        return E_OUTOFMEMORY;
    track->GetDuration(&out.duration);
    HRESULT result = ReadMetadata(track, out.metadata);
    if (SUCCEEDED(result))
        result = ReadTrackParts(track, out);
    if (SUCCEEDED(result))
        result = ReadSlideshows(track, out, slideshowIndex, slidePages);
    return result;
}

// The data offset is fetched because the call has a parameter for it; TrackAudio has no place for
// it and it is dropped.
TrackAudio ReadAudio(ITrack* track)
{
    TrackAudio audio;
    int32_t dataOffset = 0;
    track->GetContentType(&audio.contentType);
    track->GetAudioFormat(&audio.sampleRate, &audio.bitsPerSample, &audio.channels, &dataOffset, &audio.bitRate,
                          &audio.variableBitRate);
    return audio;
}

}  // namespace

HRESULT SnapshotTitle(ITitle* title, const std::vector<ITrack*>& listOrder, bool singleTrack, TitleSnapshot& out)
{
    out = TitleSnapshot{};
    // An empty track list is refused only for the track shape; a playlist without tracks goes
    // through.
    if (title == nullptr || (singleTrack && listOrder.empty()))
        return E_FAIL;
    PackageRequest& request = out.request;
    request.singleTrack = singleTrack;
    caraf::Title& t = request.title;
    BSTR name = nullptr;
    // The name comes from the metadata entry NAME. When there is none, t.name stays empty and the
    // snapshot goes on.
    if (SUCCEEDED(title->GetMetadata("NAME", &name)) && FAILED(TakeText(name, t.name)))
        return E_OUTOFMEMORY;
    if (FAILED(GetText(title, &ITitle::GetUpc, t.upc)) || FAILED(GetText(title, &ITitle::GetCreationDate, t.creationDate)))
        return E_OUTOFMEMORY;
    // A title without a creation date gets the current local time in the copy; the title object
    // itself is not changed.
    if (t.creationDate.empty())
        zov::LocalTimeString(t.creationDate);
    HRESULT result = ReadMetadata(title, t.metadata);
    for (size_t i = 0; SUCCEEDED(result) && i < listOrder.size(); ++i) {
        // The track is created in place and filled through back(), which stays valid because
        // nothing is added to t.tracks until ReadTrack returns.
        t.tracks.emplace_back();
        // Only the first track of the track shape reports its time-0 slideshow. The others pass
        // null pointers, which also skips the lookup. Further tracks in the list are still read
        // into the request.
        const bool first = singleTrack && i == 0;
        result = ReadTrack(listOrder[i], t.tracks.back(), first ? &request.slideshowIndex : nullptr,
                           first ? &out.slidePages : nullptr);
    }
    if (SUCCEEDED(result) && singleTrack)
        request.audio = ReadAudio(listOrder[0]);
    return result;
}

HRESULT WriteTitleObject(ITitle* title, const std::vector<ITrack*>& listOrder, const std::string& path,
                         bool singleTrack, const uint8_t packageId[16], const std::string& sourceReference,
                         const PackResolver& resolve, TitleWriteResult& result)
{
    result = TitleWriteResult{};
    TitleSnapshot snapshot;
    HRESULT status = SnapshotTitle(title, listOrder, singleTrack, snapshot);
    if (FAILED(status))
        return status;
    // The size is taken from the member: the `packageId` parameter is really a pointer, and its
    // sizeof would not be 16.
    std::memcpy(snapshot.request.packageId, packageId, sizeof snapshot.request.packageId);
    snapshot.request.sourceReference = singleTrack ? sourceReference : std::string();
    // Noted before writing, because `written.upc` is filled in either case and cannot show whether
    // the id is new.
    const bool hadUpc = !snapshot.request.title.upc.empty();
    PackageResult written;
    status = WriteTitlePackage(path, snapshot.request, resolve, written);
    if (FAILED(status))
        return status;
    // Reached only after a successful write, so a failed one leaves the title without a UPC.
    if (!hadUpc)
        title->SetUpc(written.upc.c_str());
    // Turns slide indices into page objects: (2, reference) goes to the third page of the time-0
    // slideshow. For a playlist slidePages is empty and nothing is added.
    for (const auto& [index, reference] : written.newSlideReferences) {
        if (index < snapshot.slidePages.size())
            result.newPageReferences.emplace_back(snapshot.slidePages[index], reference);
    }
    return S_OK;
}

}  // namespace package_writer
