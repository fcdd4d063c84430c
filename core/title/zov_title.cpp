// The title's fields, its track list and places, its maps and its enumerators.
#include "core/title/zov_title.h"

#include <algorithm>

#include "asp_operation.h"
#include "content_library.h"
#include "core/events/card_references.h"
#include "zov_result.h"
#include "core/model/list_enumerator.h"
#include "core/model/map_enumerators.h"

namespace zov {

// Gives back the references taken by AddPageSequence, AddLinkedTrack and AddLinkedStream. The
// tracks of the play orders are released by the destructor of orders_, which runs after this body.
CZovTitle::~CZovTitle()
{
    for (IPageSequence* sequence : sequences_)
        sequence->Release();
    for (ITrack* track : linkedTracks_)
        track->Release();
    for (IAspOperation* stream : linkedStreams_)
        stream->Release();
    ForgetCardReference(packagePath_);
}

// Any nonzero readOnly makes the title not writable. kind_ must be set before NoteCardPlaylist,
// which reads it. A null sourceReference leaves that field as it was.
HRESULT CZovTitle::Init(IContentLibrary* library, int32_t kind, int32_t readOnly, const char* sourceReference)
{
    library_ = library;
    kind_ = kind;
    writable_ = readOnly == 0 ? 1 : 0;
    if (sourceReference != nullptr)
        sourceReference_ = sourceReference;
    orders_.Start();
    playMode_ = 1;
    NoteCardPlaylist();
    return S_OK;
}

HRESULT CZovTitle::SetPackagePath(const char* text)
{
    // The path is stored first because NoteCardPlaylist reads packagePath_.
    SetField(packagePath_, text);
    NoteCardPlaylist();
    return S_OK;
}

void CZovTitle::NoteCardPlaylist()
{
    // Only a card playlist's path names a place: the list of all tracks is the card's catalogue.
    NoteCardReference(packagePath_, CardItem::kPlaylist, kind_ == kCardPlaylist);
}

HRESULT CZovTitle::SetIn(TextMap& map, const char* tag, const char* value)
{
    SetMapText(map, tag, value);
    return S_OK;
}

HRESULT CZovTitle::SetSourceCookie(int32_t cookie)
{
    sourceCookie_ = cookie;
    return S_OK;
}

HRESULT CZovTitle::GetSourceCookie(int32_t* out)
{
    return Answer<int32_t>(out, sourceCookie_);
}

HRESULT CZovTitle::AddTrack(ITrack* track)
{
    if (track == nullptr)
        return E_INVALIDARG;
    orders_.Append(track);
    return S_OK;
}

// Counts the list order, while GetTrackAt reads the active one. A track appended while the
// shuffled order is active raises the count but has no position until the order changes.
HRESULT CZovTitle::GetTrackCount(int32_t* out)
{
    return Answer<int32_t>(out, static_cast<int32_t>(orders_.List().size()));
}

// Turns a 1-based position into an entry of the active order: with three tracks, 3 gives index 2
// and 4 gives null. Testing for less than 1 first keeps a negative position from becoming a huge
// index in the cast.
ITrack* CZovTitle::ActiveTrackAt(int32_t position) const
{
    const std::vector<ITrack*>& active = orders_.Active();
    if (position < 1 || static_cast<size_t>(position) > active.size())
        return nullptr;
    return active[static_cast<size_t>(position) - 1];
}

HRESULT CZovTitle::GetTrackAt(int32_t position, ITrack** out)
{
    return Answer<ITrack*>(out, ActiveTrackAt(position));
}

HRESULT CZovTitle::RemoveAllTracks()
{
    orders_.Clear();
    return S_OK;
}

// Also returns S_OK for a null track or one the title does not hold. The current and stop places
// may shift or become empty.
HRESULT CZovTitle::RemoveTrack(ITrack* track)
{
    orders_.Remove(track);
    return S_OK;
}

// Only moves the place: no track is stopped or started, and no event is fired.
HRESULT CZovTitle::SetCurrentPosition(int32_t position)
{
    if (ActiveTrackAt(position) == nullptr)
        return kZovOutOfRange;
    orders_.current = static_cast<size_t>(position) - 1;
    return S_OK;
}

// PlayAt and PlayPosition stop the track at this place before they start another.
HRESULT CZovTitle::SetStopPosition(int32_t position)
{
    if (ActiveTrackAt(position) == nullptr)
        return kZovOutOfRange;
    orders_.stop = static_cast<size_t>(position) - 1;
    return S_OK;
}

HRESULT CZovTitle::GetCurrentTrack(ITrack** out)
{
    return Answer<ITrack*>(out, orders_.current ? ActiveTrackAt(static_cast<int32_t>(*orders_.current) + 1) : nullptr);
}

HRESULT CZovTitle::GetCurrentPosition(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Having no current place is an error here and leaves the caller's variable unwritten, whereas
    // GetCurrentTrack passes on a null track for the same state.
    if (!orders_.current)
        return E_INVALIDARG;
    *out = static_cast<int32_t>(*orders_.current) + 1;
    return S_OK;
}

// The answer is a 1-based position in the active order, so it can change with the play order; 0
// means the track is not there.
HRESULT CZovTitle::GetPositionOfTrack(ITrack* track, int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    const std::vector<ITrack*>& active = orders_.Active();
    const auto found = std::find(active.begin(), active.end(), track);
    *out = found == active.end() ? 0 : static_cast<int32_t>(found - active.begin()) + 1;
    return S_OK;
}

HRESULT CZovTitle::CreateTrackEnumerator(IEnumTracks** out)
{
    // The enumerator reads the active order afresh, so it follows a change of play order.
    return CZovListEnumerator<ITrack>::Create([this]() -> const std::vector<ITrack*>& { return orders_.Active(); },
                                              0, out);
}

HRESULT CZovTitle::GetPlayMode(int32_t* out)
{
    return Answer<int32_t>(out, playMode_);
}

HRESULT CZovTitle::IsKind1(int32_t* out)
{
    return Answer<int32_t>(out, kind_ == 1 ? 1 : 0);
}

// Decided by the kind alone; the package path is not consulted.
HRESULT CZovTitle::IsOnCard(int32_t* out)
{
    return Answer<int32_t>(out, kind_ == 2 || kind_ == 3 ? 1 : 0);
}

HRESULT CZovTitle::AddLinkedTrack(ITrack* track)
{
    if (track == nullptr)
        return E_INVALIDARG;
    linkedTracks_.push_back(track);
    track->AddRef();
    return S_OK;
}

HRESULT CZovTitle::AddLinkedStream(IAspOperation* stream)
{
    if (stream == nullptr)
        return E_INVALIDARG;
    linkedStreams_.push_back(stream);
    stream->AddRef();
    return S_OK;
}

HRESULT CZovTitle::IsWritable(int32_t* out)
{
    return Answer<int32_t>(out, writable_);
}

// Stored as given, so writable_ may hold a nonzero value other than 1, whereas Init stores only 0
// or 1.
HRESULT CZovTitle::SetWritable(int32_t writable)
{
    writable_ = writable;
    return S_OK;
}

HRESULT CZovTitle::GetKind(int32_t* out)
{
    return Answer<int32_t>(out, kind_);
}

HRESULT CZovTitle::CreateMetadataEnumerator(IEnumMetadata** out)
{
    // The zov:: prefix is needed: inside the class the plain name finds this member, which takes
    // one argument, and hides the free function.
    return zov::CreateMetadataEnumerator(&metadata_, out);
}

HRESULT CZovTitle::CreateUserDataEnumerator(IEnumMetadata** out)
{
    return zov::CreateMetadataEnumerator(&userData_, out);
}

HRESULT CZovTitle::CreateRomanizedMetadataEnumerator(IEnumMetadata** out)
{
    return zov::CreateMetadataEnumerator(&romanized_, out);
}

// Null when there is no library or its call fails, so callers must allow for a missing event
// manager.
IEventManager* CZovTitle::EventManager() const
{
    IEventManager* eventManager = nullptr;
    if (library_ == nullptr || FAILED(library_->GetEventManager(&eventManager)))
        return nullptr;
    return eventManager;
}

}  // namespace zov
