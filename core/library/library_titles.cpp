// The title list, the current title and track, the searches across titles and the name registry.
#include <algorithm>
#include <string>

#include "core/library/track_snapshot.h"
#include "core/library/zov_content_library.h"
#include "core/model/list_enumerator.h"
#include "core/util/bstr_text.h"
#include "event_manager.h"
#include "zov_result.h"

namespace zov {
namespace {

// A getter's BSTR as narrow text; false when the getter failed.
template <class Getter>
bool ReadText(Getter getter, std::string& out)
{
    BSTR text = nullptr;
    const HRESULT result = getter(&text);
    // The conversion is tried only when the getter returned S_OK; the BSTR is freed either way.
    const bool read = result == S_OK && BstrToNarrow(text, out) == S_OK;
    SysFreeString(text);
    return read;
}

// A null track, or one whose state cannot be read, counts as not streaming.
bool IsStreaming(ITrack* track)
{
    int32_t state = 0;
    return track != nullptr && track->GetStreamState(&state) == S_OK && state != 0;
}

// Positions of held tracks start at 1, so an answer of 0 means that the title does not hold the
// track.
bool HoldsTrack(ITitle* title, ITrack* track)
{
    int32_t position = 0;
    return title->GetPositionOfTrack(track, &position) == S_OK && position > 0;
}

// Asks the titles in list order; *out is the first non-null answer, or null.
template <class Item, class Ask>
HRESULT FirstAnswer(const std::vector<ITitle*>& titles, Item** out, Ask ask)
{
    // A search without a match still returns S_OK, so callers must test *out and not the result.
    // If the second and third titles would both answer, the second wins and the third is not
    // asked.
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (ITitle* title : titles) {
        if (Item* found = ask(title)) {
            *out = found;
            break;
        }
    }
    return S_OK;
}

}  // namespace

CZovContentLibrary::~CZovContentLibrary()
{
    LeaveEventManager();
    // A job still held here would keep writing into a file nobody completes: end it as a cancel would.
    if (job_)
        EndJob(true);
    // Gives back the reference on the current track; currentTitle_ needs no such step because it
    // holds none.
    SetCurrentTrackHeld(nullptr);
    for (ITitle* title : titles_)
        title->Release();
}

// The index must be in range. The current title is cleared and the entry erased before Release,
// which may delete the title, so neither member is left naming a freed object.
void CZovContentLibrary::RemoveTitleAt(size_t index)
{
    ITitle* title = titles_[index];
    if (title == currentTitle_)
        currentTitle_ = nullptr;
    titles_.erase(titles_.begin() + static_cast<std::ptrdiff_t>(index));
    title->Release();
}

void CZovContentLibrary::SetCurrentTrackHeld(ITrack* track)
{
    if (track == currentTrack_)
        return;
    // The new track is referenced and stored before the old one is released, so currentTrack_
    // names a live track even while Release runs.
    if (track != nullptr)
        track->AddRef();
    ITrack* previous = currentTrack_;
    currentTrack_ = track;
    if (previous != nullptr)
        previous->Release();
}

// Each entry owns one reference. A title added twice has two entries and two references, and
// RemoveTitle takes away only the first of them.
HRESULT CZovContentLibrary::AddTitle(ITitle* title)
{
    if (title == nullptr)
        return E_POINTER;
    title->AddRef();
    titles_.push_back(title);
    return S_OK;
}

HRESULT CZovContentLibrary::CreateTitleEnumerator(IEnumTitles** out)
{
    // The lambda gives access to titles_ itself through this, not to a copy, so it must not be
    // called once the library is gone.
    return CZovListEnumerator<ITitle>::Create([this]() -> const std::vector<ITitle*>& { return titles_; }, 0, out);
}

HRESULT CZovContentLibrary::FindTitleByName(const char* name, ITitle** out)
{
    return FirstAnswer(titles_, out, [name](ITitle* title) -> ITitle* {
        std::string titleName;
        // The null test comes first and also guards the comparison below. That comparison is
        // exact, including case, and a title whose name cannot be read is passed over.
        const bool read = name != nullptr && ReadText([title](BSTR* text) { return title->GetName(text); }, titleName);
        return read && titleName == name ? title : nullptr;
    });
}

HRESULT CZovContentLibrary::GetTitle(int32_t index, ITitle** out)
{
    if (out == nullptr)
        return E_POINTER;
    // With three titles, index 3 or -1 gives null and S_OK, not an error. The title comes out
    // without an added reference.
    const bool inRange = index >= 0 && static_cast<size_t>(index) < titles_.size();
    *out = inRange ? titles_[static_cast<size_t>(index)] : nullptr;
    return S_OK;
}

HRESULT CZovContentLibrary::RemoveTitle(ITitle* title)
{
    // Cleared here as well as in RemoveTitleAt, because the current title need not be in the list.
    if (title != nullptr && title == currentTitle_)
        currentTitle_ = nullptr;
    const auto at = std::find(titles_.begin(), titles_.end(), title);
    if (at != titles_.end())
        RemoveTitleAt(static_cast<size_t>(at - titles_.begin()));
    return S_OK;
}

HRESULT CZovContentLibrary::RemoveAllTitles()
{
    currentTitle_ = nullptr;
    std::vector<ITitle*> released;
    // The list is emptied before the first Release, so code that runs during a release sees no
    // title about to go.
    released.swap(titles_);
    for (ITitle* title : released)
        title->Release();
    return S_OK;
}

HRESULT CZovContentLibrary::GetTitleCount(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = static_cast<int32_t>(titles_.size());
    return S_OK;
}

// Changes the current title unless the old one's current track is still streaming, which gives
// kZovBusy. Setting the same title again skips that test but still clears the manager's current
// sequence. The title is kept without a reference, which is why the removing methods must reset
// the member.
HRESULT CZovContentLibrary::SetCurrentTitle(ITitle* title)
{
    if (currentTitle_ != nullptr && currentTitle_ != title) {
        ITrack* playing = nullptr;
        if (currentTitle_->GetCurrentTrack(&playing) == S_OK && IsStreaming(playing))
            return kZovBusy;
    }
    currentTitle_ = title;
    if (eventManager_ != nullptr)
        eventManager_->SetCurrentSequence(nullptr);
    return S_OK;
}

HRESULT CZovContentLibrary::GetCurrentTitle(ITitle** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = currentTitle_;
    return S_OK;
}

HRESULT CZovContentLibrary::SetCurrentTrack(ITrack* track)
{
    // The new track's stream is tested: ITrack::Play stops it before making its track current.
    if (currentTrack_ != nullptr && currentTrack_ != track && IsStreaming(track))
        return kZovBusy;
    // A null track gets this far too, as it never counts as streaming, and so clears the current
    // track.
    SetCurrentTrackHeld(track);
    return S_OK;
}

HRESULT CZovContentLibrary::GetCurrentTrack(ITrack** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = currentTrack_;
    return S_OK;
}

HRESULT CZovContentLibrary::CreateTrackEnumerator(IEnumTracks** out)
{
    return CreateTrackSnapshot(titles_, eventManager_, out);
}

HRESULT CZovContentLibrary::FindTrackByPath(const char* path, ITrack** out)
{
    return FirstAnswer(titles_, out, [path](ITitle* title) {
        ITrack* track = nullptr;
        // A track is taken only with S_OK; any other result moves the search on to the next title.
        return title->FindTrackByPath(path, &track) == S_OK ? track : nullptr;
    });
}

HRESULT CZovContentLibrary::FindTrackByIsrc(const char* isrc, ITrack** out)
{
    return FirstAnswer(titles_, out, [isrc](ITitle* title) {
        ITrack* track = nullptr;
        return title->FindTrackByIsrc(isrc, &track) == S_OK ? track : nullptr;
    });
}

HRESULT CZovContentLibrary::FindTitleOfTrack(ITrack* track, ITitle** out)
{
    return FirstAnswer(titles_, out, [track](ITitle* title) { return HoldsTrack(title, track) ? title : nullptr; });
}

HRESULT CZovContentLibrary::FindSourceTitleOfTrack(ITrack* track, ITitle** out)
{
    // Titles read from a source have no package file of their own: they are not writable.
    return FirstAnswer(titles_, out, [track](ITitle* title) {
        int32_t writable = 0;
        // writable starts at 0, so the result code must be tested too; otherwise a title whose
        // query failed would pass as one read from a source.
        const bool fromSource = title->IsWritable(&writable) == S_OK && writable == 0;
        return fromSource && HoldsTrack(title, track) ? title : nullptr;
    });
}

HRESULT CZovContentLibrary::RegisterName(intptr_t value, const char* name)
{
    if (name != nullptr)
        names_.Register(name, value);
    return S_OK;
}

// The value is ignored: the name goes whatever value it was registered with.
HRESULT CZovContentLibrary::UnregisterName(intptr_t, const char* name)
{
    if (name != nullptr)
        names_.Unregister(name);
    return S_OK;
}

HRESULT CZovContentLibrary::FindName(const char* name, intptr_t* value)
{
    // An unknown name gives 0 with S_OK, the same answer as a name registered with the value 0.
    if (value == nullptr)
        return E_POINTER;
    *value = name != nullptr ? names_.Find(name) : 0;
    return S_OK;
}

}  // namespace zov
