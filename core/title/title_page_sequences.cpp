// The title's page sequences (menus and slideshows) and their lookup, which falls back to the tracks.
#include "core/model/page_sequence_match.h"
#include "core/model/text_map.h"
#include "core/title/zov_title.h"

namespace zov {
namespace {

// A title sequence is active at (track position, time) when it is a menu, or when it belongs to that
// track position and the time lies in its window.
bool IsActiveAt(IPageSequence* sequence, int32_t trackPosition, int32_t position)
{
    if (IsMenu(sequence))
        return true;
    int32_t track = 0;
    // GetTrack is asked only inside the time window, and a sequence whose GetTrack fails counts as
    // inactive.
    return IsInTimeWindow(sequence, position) && SUCCEEDED(sequence->GetTrack(&track)) && track == trackPosition;
}

}  // namespace

// Walks sequences_ in the order they were added, so an earlier match hides a later one. No
// reference is added for the caller.
template <class Accepts>
IPageSequence* CZovTitle::FirstSequence(Accepts&& accepts) const
{
    for (IPageSequence* sequence : sequences_)
        if (accepts(sequence))
            return sequence;
    return nullptr;
}

// The reference taken here is given back by the title's destructor. Adding a sequence twice makes
// two entries, each with its own reference.
HRESULT CZovTitle::AddPageSequence(IPageSequence* sequence)
{
    if (sequence == nullptr)
        return E_INVALIDARG;
    sequences_.push_back(sequence);
    sequence->AddRef();
    return S_OK;
}

// The track's own sequences come before the title's here, the reverse of the two lookups by name.
// The title's sequences answer when inTrack is 0, when the position holds no track, or when the
// track finds nothing.
HRESULT CZovTitle::FindPageSequenceAt(int32_t trackPosition, int32_t position, int32_t inTrack,
                                      IPageSequence** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (ITrack* track = inTrack != 0 ? ActiveTrackAt(trackPosition) : nullptr) {
        IPageSequence* own = nullptr;
        if (SUCCEEDED(track->FindPageSequenceAt(position, &own)) && own != nullptr) {
            *out = own;
            return S_OK;
        }
    }
    *out = FirstSequence([&](IPageSequence* s) { return IsActiveAt(s, trackPosition, position); });
    return S_OK;
}

// The title's sequences are tried first and the track only when none fits. A failed track call
// still ends in S_OK with a null result, so callers must test the pointer.
HRESULT CZovTitle::FindPageSequenceByNameAt(const char* name, int32_t trackPosition, int32_t position,
                                            int32_t inTrack, IPageSequence** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = FirstSequence([&](IPageSequence* s) {
        return HasControllerName(s, name) && IsActiveAt(s, trackPosition, position);
    });
    if (*out != nullptr)
        return S_OK;
    if (ITrack* track = inTrack != 0 ? ActiveTrackAt(trackPosition) : nullptr) {
        IPageSequence* own = nullptr;
        if (SUCCEEDED(track->FindPageSequenceByNameAt(name != nullptr ? name : "", position, &own)))
            *out = own;
    }
    return S_OK;
}

HRESULT CZovTitle::FindPageSequenceByName(const char* name, int32_t trackPosition, int32_t inTrack,
                                          IPageSequence** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = FirstSequence([&](IPageSequence* s) {
        // kAnyPosition stands in for a time, but a sequence that is not a menu must still belong
        // to trackPosition.
        return HasControllerName(s, name) && IsActiveAt(s, trackPosition, kAnyPosition);
    });
    if (*out != nullptr)
        return S_OK;
    if (ITrack* track = inTrack != 0 ? ActiveTrackAt(trackPosition) : nullptr) {
        IPageSequence* own = nullptr;
        if (SUCCEEDED(track->FindPageSequenceByName(name != nullptr ? name : "", &own)))
            *out = own;
    }
    return S_OK;
}

// A nonzero inTracks widens the search to the tracks in list order, so shuffling does not change
// which track answers.
HRESULT CZovTitle::FindPageSequenceById(int32_t id, int32_t inTracks, IPageSequence** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = FirstSequence([&](IPageSequence* s) { return HasControllerKind(s, id); });
    if (*out != nullptr || inTracks == 0)
        return S_OK;
    // The first track that has one answers.
    for (ITrack* track : orders_.List()) {
        IPageSequence* own = nullptr;
        if (SUCCEEDED(track->FindPageSequenceById(id, &own)) && own != nullptr) {
            *out = own;
            break;
        }
    }
    return S_OK;
}

// Preloads the title's own sequences only; the given track just has its presentation reset.
// Nothing the calls return is checked.
HRESULT CZovTitle::PreloadPresentation(ITrack* track)
{
    for (IPageSequence* sequence : sequences_)
        sequence->PreloadPages();
    if (track != nullptr)
        track->ResetPresentation();
    return S_OK;
}

}  // namespace zov
