/*
 * Keeps the list order and the shuffled order in two vectors that each own their references, while
 * the current and stop places index whichever order is active. Tracks leave through ReleaseAll, or
 * through EraseFirst, whose caller must do the Release. Switching orders does not touch the
 * places, so the caller must adjust them when they should follow their tracks.
 */
#include "core/title/track_orders.h"

#include <algorithm>

namespace zov {

TrackOrders::~TrackOrders()
{
    ReleaseAll(list_);
    ReleaseAll(shuffled_);
}

void TrackOrders::Start()
{
    shuffledActive_ = false;
    current = list_.empty() ? std::nullopt : std::optional<size_t>(0);
    stop.reset();
}

void TrackOrders::Append(ITrack* track)
{
    if (track == nullptr)
        return;
    list_.push_back(track);
    track->AddRef();
}

void TrackOrders::Clear()
{
    ReleaseAll(list_);
    // The shuffled order holds references too; left behind, it would keep removed tracks alive.
    ReleaseAll(shuffled_);
    shuffledActive_ = false;
    current.reset();
    stop.reset();
}

void TrackOrders::Remove(ITrack* track)
{
    if (track == nullptr)
        return;
    track->AddRef();  // alive until both orders have been searched
    if (const auto removed = EraseFirst(list_, track)) {
        if (!shuffledActive_)
            FollowRemoval(*removed);
        track->Release();
    }
    if (const auto removed = EraseFirst(shuffled_, track)) {
        if (shuffledActive_)
            FollowRemoval(*removed);
        track->Release();
    }
    track->Release();
}

void TrackOrders::UseShuffled(std::vector<ITrack*> order)
{
    ReleaseAll(shuffled_);
    shuffled_ = std::move(order);
    shuffledActive_ = true;
}

void TrackOrders::UseListOrder()
{
    shuffledActive_ = false;
}

void TrackOrders::ReleaseAll(std::vector<ITrack*>& order)
{
    // The order is emptied before the first Release, so code run by a track's release finds no
    // stale entries in it.
    std::vector<ITrack*> released;
    released.swap(order);
    for (ITrack* track : released)
        track->Release();
}

std::optional<size_t> TrackOrders::EraseFirst(std::vector<ITrack*>& order, ITrack* track)
{
    const auto found = std::find(order.begin(), order.end(), track);
    if (found == order.end())
        return std::nullopt;
    const auto index = static_cast<size_t>(found - order.begin());
    order.erase(found);
    return index;
}

// Runs after the erase, so size is already the smaller one. With A B C and the place on C (2),
// removing A gives 1, removing C gives none; with the place on B, removing B leaves 1, now C.
void TrackOrders::FollowRemoval(size_t removed)
{
    const size_t size = Active().size();
    for (std::optional<size_t>* place : {&current, &stop}) {
        if (!place->has_value())
            continue;
        if (removed < **place)
            --**place;
        else if (**place >= size)
            place->reset();
    }
}

}  // namespace zov
