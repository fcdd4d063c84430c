// The track's fields, lists, maps and enumerators.
#include "core/track/zov_track.h"

#include "content_library.h"
#include "core/events/card_references.h"
#include "core/model/list_enumerator.h"
#include "core/model/map_enumerators.h"

namespace zov {
namespace {

// Gives back the one reference per entry that Append took. The pointers are moved to a local list
// first, so the loop does not walk the member while Release runs other code.
template <class Item>
void ReleaseAll(CompactVector<Item*>& list)
{
    const CompactVector<Item*> released(std::move(list));
    for (Item* item : released)
        item->Release();
}

}  // namespace

// The body runs before the fields are destroyed, so audioCel_ still holds its text when the card
// reference is forgotten. The library is not released, because the track took no reference to it.
CZovTrack::~CZovTrack()
{
    ReleaseAll(markers_);
    ReleaseAll(fileItems_);
    ReleaseAll(sequences_);
    ForgetCardReference(audioCel_);
}

HRESULT CZovTrack::SetAudioCel(const char* text)
{
    SetField(audioCel_, text);
    // Must follow SetField: the reference is noted from the stored text, the same field the
    // destructor later passes to ForgetCardReference.
    NoteCardReference(audioCel_, CardItem::kTrack);
    return S_OK;
}

HRESULT CZovTrack::Init(IContentLibrary* library)
{
    library_ = library;
    return S_OK;
}

// The reference is taken after push_back, so a push that throws leaves no stray count. An item
// added twice gets two entries and two references, which ReleaseAll gives back one by one.
template <class Item>
HRESULT CZovTrack::Append(CompactVector<Item*>& list, Item* item)
{
    if (item == nullptr)
        return E_INVALIDARG;
    list.push_back(item);
    item->AddRef();
    return S_OK;
}

HRESULT CZovTrack::Count(size_t size, int32_t* out)
{
    return Answer<int32_t>(out, static_cast<int32_t>(size));
}

HRESULT CZovTrack::SetIn(TextMap& map, const char* tag, const char* value)
{
    SetMapText(map, tag, value);
    return S_OK;
}

HRESULT CZovTrack::CreateMarkerEnumerator(IEnumMarkers** out)
{
    // The callback captures `this` and returns a view of the list, not a copy, so it must not be
    // called once the track is gone.
    return CZovListEnumerator<IMarker>::Create([this]() -> std::span<IMarker* const> { return markers_; }, 0,
                                               out);
}

// Hands out the stored pointer without AddRef: the caller borrows it and must not release it
// unless it adds a reference of its own. With three markers, indexes 0 to 2 are valid; a bad index
// leaves `out` untouched.
HRESULT CZovTrack::GetMarker(int32_t index, IMarker** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= markers_.size())
        return E_INVALIDARG;
    *out = markers_[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT CZovTrack::SetDuration(int32_t ms)
{
    duration_ = ms;
    return S_OK;
}

HRESULT CZovTrack::GetDuration(int32_t* out)
{
    return Answer<int32_t>(out, duration_);
}

// There is no check for duplicates; each call adds an entry, and its place in the order of adding
// is the index GetUrl expects.
HRESULT CZovTrack::AddUrl(const char* href, const char* label)
{
    urls_.push_back({CompactText(TextOrEmpty(href)), CompactText(TextOrEmpty(label))});
    return S_OK;
}

HRESULT CZovTrack::GetUrl(int32_t index, BSTR* href, BSTR* label)
{
    if (href == nullptr || label == nullptr)
        return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= urls_.size())
        return E_INVALIDARG;
    const auto& [hrefText, labelText] = urls_[static_cast<size_t>(index)];
    if (FAILED(TextToBstr(hrefText, href)))
        return E_OUTOFMEMORY;
    // The caller gets both strings or neither: if the label cannot be made, the finished href is
    // freed and nulled, so a failure leaves nothing to free.
    if (FAILED(TextToBstr(labelText, label))) {
        SysFreeString(*href);
        *href = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CZovTrack::CreatePageSequenceEnumerator(IEnumPageSequences** out)
{
    return CZovListEnumerator<IPageSequence>::Create(
        [this]() -> std::span<IPageSequence* const> { return sequences_; }, 0, out);
}

HRESULT CZovTrack::CreateFileItemEnumerator(IEnumFileItems** out)
{
    return CZovListEnumerator<IFileItem>::Create(
        [this]() -> std::span<IFileItem* const> { return fileItems_; }, 0, out);
}

HRESULT CZovTrack::CreateMetadataEnumerator(IEnumMetadata** out)
{
    // The zov:: prefix is needed: inside the class, the member of the same name hides the free
    // function, and an unqualified call would not compile.
    return zov::CreateMetadataEnumerator(&metadata_, out);
}

HRESULT CZovTrack::CreateUserDataEnumerator(IEnumMetadata** out)
{
    return zov::CreateMetadataEnumerator(&userData_, out);
}

HRESULT CZovTrack::CreateRomanizedMetadataEnumerator(IEnumMetadata** out)
{
    return zov::CreateMetadataEnumerator(&romanized_, out);
}

HRESULT CZovTrack::AddText(const char* type, const char* label, const char* text)
{
    // Label and text share one entry under the type, so GetText fetches both with a single lookup.
    texts_.Set(TextOrEmpty(type), LabelledText{CompactText(TextOrEmpty(label)), CompactText(TextOrEmpty(text))});
    return S_OK;
}

HRESULT CZovTrack::GetText(const char* type, BSTR* label, BSTR* text)
{
    if (label == nullptr || text == nullptr)
        return E_POINTER;
    // An unknown type is no error: both strings come out empty with S_OK, just as for a stored
    // entry whose label and text are empty.
    const LabelledTextMap::Entry* found = texts_.Find(TextOrEmpty(type));
    if (FAILED(TextToBstr(found != nullptr ? found->value.label.View() : std::string_view(), label)))
        return E_OUTOFMEMORY;
    if (FAILED(TextToBstr(found != nullptr ? found->value.text.View() : std::string_view(), text))) {
        SysFreeString(*label);
        *label = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CZovTrack::CreateTextEnumerator(IEnumTexts** out)
{
    return zov::CreateTextEnumerator(&texts_, out);
}

// Asks the library on every call and keeps no copy. Null covers both a missing library and a
// failed request; CurrentMarkerIndex turns it into -1.
IEventManager* CZovTrack::EventManager() const
{
    IEventManager* eventManager = nullptr;
    if (library_ == nullptr || FAILED(library_->GetEventManager(&eventManager)))
        return nullptr;
    return eventManager;
}

}  // namespace zov
