// Playing a track through its registered stream operation, and jumping between its markers. The track
// keeps no play state: the operation and the event manager do.
#include "asp_operation.h"
#include "content_library.h"
#include "core/track/zov_track.h"
#include "event_manager.h"
#include "zov_result.h"

namespace zov {
namespace {

// What ITrack::Play answers when no operation plays the track's content.
constexpr HRESULT kNoOperation = 2;

// Neither getter's result is checked, so the caller sets both values beforehand, and the marker
// must not be null.
void MarkerPlace(IMarker* marker, int32_t* time, int32_t* address)
{
    marker->GetTime(time);
    marker->GetAddress(address);
}

}  // namespace

// The check against the current title comes before anything is stopped, so a refused call leaves
// playback as it was. Past that check, this track is made the library's current one before its
// operation starts.
HRESULT CZovTrack::Play(int32_t startTime, int32_t startAddress, int32_t endTime, int32_t endAddress)
{
    ITitle* title = nullptr;
    // Without a library or a current title there is nothing to compare with, and the track may
    // play.
    if (library_ != nullptr && SUCCEEDED(library_->GetCurrentTitle(&title)) && title != nullptr) {
        ITrack* current = nullptr;
        if (FAILED(title->GetCurrentTrack(&current)) || current != this)
            return kZovNotCurrent;
    }
    IAspOperation* operation = RegisteredOperation();
    if (operation != nullptr)
        operation->Stop();
    if (library_ != nullptr)
        library_->SetCurrentTrack(this);
    // Stopping may have let the operation go; look it up again.
    operation = RegisteredOperation();
    // By now the earlier playback has been stopped and the track made current, though nothing
    // plays. The code 2 passes SUCCEEDED, so a caller has to compare with it to notice.
    if (operation == nullptr)
        return kNoOperation;
    return operation->Play(tsmCel_.c_str(), startTime, startAddress, endTime, endAddress);
}

HRESULT CZovTrack::PlayBetweenMarkers(IMarker* from, IMarker* to)
{
    int32_t startTime = 0;
    int32_t startAddress = 0;
    // The -1 stands for "no end marker": a start marker at time 5000 and address 320 with a null
    // end gives Play(5000, 320, -1, 0).
    int32_t endTime = -1;
    int32_t endAddress = 0;
    if (from != nullptr)
        MarkerPlace(from, &startTime, &startAddress);
    if (to != nullptr)
        MarkerPlace(to, &endTime, &endAddress);
    return Play(startTime, startAddress, endTime, endAddress);
}

HRESULT CZovTrack::GetStreamState(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    if (IAspOperation* operation = RegisteredOperation())
        operation->IsPlaying(out);
    return S_OK;
}

HRESULT CZovTrack::IsPaused(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    if (IAspOperation* operation = RegisteredOperation())
        operation->IsPaused(out);
    return S_OK;
}

HRESULT CZovTrack::TogglePause()
{
    IAspOperation* operation = RegisteredOperation();
    return operation != nullptr ? operation->TogglePause() : S_OK;
}

HRESULT CZovTrack::Stop()
{
    IAspOperation* operation = RegisteredOperation();
    return operation != nullptr ? operation->Stop() : S_OK;
}

// Searching down from the last marker finds the nearest earlier one only if markers were added in
// ascending time. With markers at 0, 10000 and 20000, position 15000 gives index 1, and exactly
// 10000 gives 0.
int32_t CZovTrack::CurrentMarkerIndex() const
{
    IEventManager* eventManager = EventManager();
    int32_t track = 0;
    int32_t position = 0;
    if (eventManager == nullptr || FAILED(eventManager->GetPosition(&track, &position)))
        return -1;
    // The index is signed so that an empty list starts at -1 and skips the loop.
    for (auto index = static_cast<int32_t>(markers_.size()) - 1; index >= 0; --index) {
        int32_t time = 0;
        if (SUCCEEDED(markers_[static_cast<size_t>(index)]->GetTime(&time)) && time < position)
            return index;
    }
    return -1;
}

// Goes through the current title's PlayTrack, not this track's own Play; with no current title it
// does nothing and answers S_OK.
HRESULT CZovTrack::PlayFromMarker(IMarker* marker)
{
    ITitle* title = nullptr;
    if (library_ == nullptr || FAILED(library_->GetCurrentTitle(&title)) || title == nullptr)
        return S_OK;
    int32_t time = 0;
    int32_t address = 0;
    MarkerPlace(marker, &time, &address);
    return title->PlayTrack(this, time, address, -1, 0);
}

HRESULT CZovTrack::PlayNextMarker(int32_t wrap)
{
    const bool wraps = (wrap & 0xFF) != 0;
    const auto count = static_cast<int32_t>(markers_.size());
    const int32_t current = CurrentMarkerIndex();
    // Ahead of the first marker, or with no known position, "next" is the first marker, whatever
    // `wrap` says.
    if (current < 0)
        return count >= 1 ? PlayFromMarker(markers_.front()) : S_OK;
    if (count >= 2 && current != count - 1)
        return PlayFromMarker(markers_[static_cast<size_t>(current) + 1]);
    // Reached on the last marker, which may be the sole one; a current index of 0 or more proves
    // the list is not empty.
    return wraps ? PlayFromMarker(markers_.front()) : S_OK;
}

HRESULT CZovTrack::PlayPreviousMarker(int32_t wrap)
{
    const bool wraps = (wrap & 0xFF) != 0;
    const auto count = static_cast<int32_t>(markers_.size());
    const int32_t current = CurrentMarkerIndex();
    // Unlike PlayNextMarker, this needs `wrap` to leave the stretch ahead of the first marker.
    if (current < 0)
        return count >= 1 && wraps ? PlayFromMarker(markers_.back()) : S_OK;
    // A single marker is replayed from its start, with or without `wrap`.
    if (count < 2)
        return PlayFromMarker(markers_[static_cast<size_t>(current)]);
    if (current != 0)
        return PlayFromMarker(markers_[static_cast<size_t>(current) - 1]);
    return wraps ? PlayFromMarker(markers_.back()) : S_OK;
}

}  // namespace zov
