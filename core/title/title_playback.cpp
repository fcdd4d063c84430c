// A title's play order and playback: the play mode, the shuffled order, and starting, stopping and
// stepping the current track through the track's stream operation.
#include <algorithm>
#include <array>

#include "content_library.h"
#include "core/title/shuffle_random.h"
#include "core/title/zov_title.h"
#include "event_manager.h"
#include "event_manager_events.h"
#include "zov_result.h"

namespace zov {
namespace {

// Bits 8 to 11 of a play mode hold the repeat choice and the low byte the order. For example,
// 0x301 is list order with the current track repeated, and 0x100 is shuffled order that wraps at
// the ends.
constexpr int32_t kRepeatMask = 0xF00;
constexpr int32_t kRepeatCurrent = 0x300;

bool ListOrder(int32_t mode) { return (mode & 0xFF) != 0; }
bool RepeatsCurrent(int32_t mode) { return (mode & kRepeatMask) == kRepeatCurrent; }
bool Wraps(int32_t mode) { return (mode & kRepeatMask) != 0; }

// A fresh copy of an order, one new reference per entry, for TrackOrders::UseShuffled.
std::vector<ITrack*> HeldCopy(const std::vector<ITrack*>& order)
{
    for (ITrack* track : order)
        track->AddRef();
    return order;
}

}  // namespace

bool CZovTitle::IsCurrentTitle() const
{
    ITitle* current = nullptr;
    return library_ != nullptr && library_->GetCurrentTitle(&current) == S_OK && current == this;
}

void CZovTitle::FireTrackChanged()
{
    IEventManager* events = EventManager();
    if (events == nullptr || !orders_.current)
        return;
    std::array<int32_t, 64> record{};
    record[0] = static_cast<int32_t>(*orders_.current) + 1;
    events->FireEvent(kEventTrackChanged, record.data());
}

// The event is fired before the track is started. With no current place, or one beyond the active
// order, the result is E_NOTIMPL and call is not run.
template <class Call>
HRESULT CZovTitle::StartCurrent(bool notify, Call call)
{
    if (notify)
        FireTrackChanged();
    if (!orders_.current)
        return E_NOTIMPL;
    ITrack* track = ActiveTrackAt(static_cast<int32_t>(*orders_.current) + 1);
    return track != nullptr ? call(track) : E_NOTIMPL;
}

HRESULT CZovTitle::StartCurrentWhole(bool notify)
{
    return StartCurrent(notify, [](ITrack* track) { return track->Play(0, 0, -1, 0); });
}

// Both checks come before any state changes, so a refused call leaves playback as it was. The
// range check also ensures that position - 1 below cannot be negative.
HRESULT CZovTitle::PlayAt(int32_t position, int32_t startTime, int32_t startAddress)
{
    if (!IsCurrentTitle())
        return kZovNotCurrent;
    if (ActiveTrackAt(position) == nullptr)
        return kZovOutOfRange;
    // Stop() works on the current place, so the stop place has to be made current first.
    if (orders_.stop) {
        orders_.current = orders_.stop;
        Stop();
    }
    orders_.current = static_cast<size_t>(position) - 1;
    return StartCurrent(true, [&](ITrack* track) { return track->Play(startTime, startAddress, 0, 0); });
}

HRESULT CZovTitle::PlayPosition(int32_t position)
{
    if (!IsCurrentTitle())
        return kZovNotCurrent;
    if (ActiveTrackAt(position) == nullptr)
        return kZovOutOfRange;
    Stop();
    if (orders_.stop) {
        orders_.current = orders_.stop;
        Stop();
    }
    orders_.current = static_cast<size_t>(position) - 1;
    return StartCurrentWhole(true);
}

HRESULT CZovTitle::PlayFirst()
{
    if (!IsCurrentTitle())
        return kZovNotCurrent;
    if (orders_.Active().empty())
        return S_OK;
    Stop();
    // Must be read before the assignment. It is also true when there was no current place, because
    // an empty optional differs from one holding 0.
    const bool changed = orders_.current != std::optional<size_t>(0);
    orders_.current = 0;
    return StartCurrentWhole(changed);
}

HRESULT CZovTitle::StartPlayback(int32_t playMode)
{
    if (!IsCurrentTitle())
        return kZovNotCurrent;
    playMode_ = playMode;
    if (IEventManager* events = EventManager())
        events->SetCurrentSequence(nullptr);
    if (ListOrder(playMode)) {
        orders_.UseListOrder();
    } else {
        std::vector<ITrack*> shuffled = HeldCopy(orders_.List());
        RandomShuffle(shuffled);
        orders_.UseShuffled(std::move(shuffled));
    }
    return PlayFirst();
}

// Rearranges the orders only when apply is nonzero; otherwise the mode is just stored. Asking for
// shuffled order redraws it even if it is already in use, while asking for list order acts only
// when the old mode was a shuffled one.
HRESULT CZovTitle::SetPlayMode(int32_t mode, int32_t apply, int32_t shuffleKind)
{
    if (apply != 0 && !ListOrder(mode)) {
        playMode_ = mode;
        Shuffle(shuffleKind);
    } else if (apply != 0 && !ListOrder(playMode_)) {
        orders_.UseListOrder();
        // The current place keeps its number, not its track, and is dropped when that number lies
        // beyond the list order.
        if (orders_.current && *orders_.current >= orders_.Active().size())
            orders_.current.reset();
    }
    playMode_ = mode;
    return S_OK;
}

HRESULT CZovTitle::SetPlayModeOnly(int32_t mode, int32_t, int32_t shuffleKind)
{
    return SetPlayMode(mode, 0, shuffleKind != 0 ? 1 : 0);
}

HRESULT CZovTitle::SetPlayModeDefault(int32_t mode)
{
    return SetPlayModeOnly(mode, 0, 0);
}

// Redraws the order without starting or stopping a track. Kind 1 keeps the current track at its
// place and kind 2 moves it to the front. With another kind, or no current track, everything is
// shuffled and the current place keeps its number.
HRESULT CZovTitle::Shuffle(int32_t kind)
{
    if (orders_.Active().empty())
        return S_OK;
    const std::optional<size_t> current = orders_.current;
    ITrack* currentTrack = current ? ActiveTrackAt(static_cast<int32_t>(*current) + 1) : nullptr;
    // The shuffled order starts from the list order, or from its own present arrangement.
    std::vector<ITrack*> order = orders_.ShuffledActive() ? orders_.Active() : orders_.List();
    std::vector<ITrack*> drawn = order;
    RandomShuffle(drawn);
    size_t place = current.value_or(0);
    if ((kind == 1 || kind == 2) && currentTrack != nullptr) {
        // The current track keeps its place; the others fill the remaining places in drawn order.
        drawn.erase(std::find(drawn.begin(), drawn.end(), currentTrack));
        // With the order A B C D, C current and D C A B drawn, erasing C leaves D A B, and the
        // loop builds D A C B.
        auto next = drawn.begin();
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i == *current ? currentTrack : *next++;
    } else {
        order = drawn;
    }
    if (kind == 2 && currentTrack != nullptr) {
        // In the same example C changes places with D, giving C A D B, and the current place
        // becomes 0.
        std::swap(order[0], order[*current]);
        place = 0;
    }
    // HeldCopy takes the new references before UseShuffled drops those of the old shuffled order.
    orders_.UseShuffled(HeldCopy(order));
    if (current)
        orders_.current = place;
    return S_OK;
}

HRESULT CZovTitle::ShuffleFlag(int32_t kind)
{
    return Shuffle(kind != 0 ? 1 : 0);
}

HRESULT CZovTitle::TogglePause()
{
    ITrack* track = orders_.current ? ActiveTrackAt(static_cast<int32_t>(*orders_.current) + 1) : nullptr;
    return track != nullptr ? track->TogglePause() : E_NOTIMPL;
}

// Returns E_NOTIMPL when the current place names no track, and then leaves the slideshow timer
// alone. PlayNext and PlayPrevious rely on this result before they read orders_.current.
HRESULT CZovTitle::Stop()
{
    ITrack* track = orders_.current ? ActiveTrackAt(static_cast<int32_t>(*orders_.current) + 1) : nullptr;
    if (track == nullptr)
        return E_NOTIMPL;
    if (IEventManager* events = EventManager())
        events->StopSlideshowTimer();
    return track->Stop();
}

// With three tracks and current place 2, 2 + 1 < 3 fails, so the answer is 0 unless a repeat bit
// is set.
HRESULT CZovTitle::HasNext(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = Wraps(playMode_) || !orders_.current || *orders_.current + 1 < orders_.Active().size() ? 1 : 0;
    return S_OK;
}

HRESULT CZovTitle::PlayNext()
{
    if (Stop() != S_OK)
        return E_FAIL;
    const size_t count = orders_.Active().size();
    // At the last place with no repeat bits the call fails, but the track has already been stopped
    // and the place stays where it was.
    if (!RepeatsCurrent(playMode_)) {
        if (*orders_.current + 1 < count)
            orders_.current = *orders_.current + 1;
        else if (Wraps(playMode_))
            orders_.current = 0;
        else
            return E_FAIL;
    }
    return StartCurrentWhole(true);
}

HRESULT CZovTitle::PlayPrevious()
{
    if (Stop() != S_OK)
        return E_FAIL;
    const size_t count = orders_.Active().size();
    if (!RepeatsCurrent(playMode_)) {
        // Testing for more than 0 first keeps the unsigned place from going below zero. Wrapping
        // from place 0 with three tracks gives place 2.
        if (*orders_.current > 0)
            orders_.current = *orders_.current - 1;
        else if (Wraps(playMode_))
            orders_.current = count - 1;
        else
            return E_FAIL;
    }
    FireTrackChanged();
    return StartCurrentWhole(true);
}

HRESULT CZovTitle::PlayNextAgain()
{
    return PlayNext();
}

// Looks the track up in the active order, so one found only in the list order is refused while
// shuffled. Unlike PlayAt, it does not ask whether this title is the current one.
HRESULT CZovTitle::PlayTrackOf(ITrack* track, const std::function<HRESULT(ITrack*)>& call)
{
    const std::vector<ITrack*>& active = orders_.Active();
    const auto found = std::find(active.begin(), active.end(), track);
    if (track == nullptr || found == active.end())
        return E_NOTIMPL;
    Stop();
    const auto place = static_cast<size_t>(found - active.begin());
    // The event is fired only when the place changes, so playing another span of the current track
    // sends none.
    const bool changed = orders_.current != std::optional<size_t>(place);
    orders_.current = place;
    return StartCurrent(changed, call);
}

HRESULT CZovTitle::PlayTrackBetweenMarkers(ITrack* track, IMarker* from, IMarker* to)
{
    return PlayTrackOf(track, [&](ITrack* t) { return t->PlayBetweenMarkers(from, to); });
}

HRESULT CZovTitle::PlayTrack(ITrack* track, int32_t startTime, int32_t startAddress, int32_t endTime,
                             int32_t endAddress)
{
    return PlayTrackOf(track, [&](ITrack* t) { return t->Play(startTime, startAddress, endTime, endAddress); });
}

HRESULT CZovTitle::PlayTrackAt(int32_t position, int32_t startTime, int32_t startAddress, int32_t endTime,
                               int32_t endAddress)
{
    if (ActiveTrackAt(position) == nullptr)
        return E_NOTIMPL;
    Stop();
    const auto place = static_cast<size_t>(position) - 1;
    const bool changed = orders_.current != std::optional<size_t>(place);
    orders_.current = place;
    return StartCurrent(changed, [&](ITrack* t) { return t->Play(startTime, startAddress, endTime, endAddress); });
}

}  // namespace zov
