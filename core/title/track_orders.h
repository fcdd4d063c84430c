// A title's two play orders (the list order and a shuffled one), which of them is active, and the
// current and stop places in the active order. Each entry holds one reference to its track.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "content_model.h"

namespace zov {

class TrackOrders {
public:
    TrackOrders() = default;
    ~TrackOrders();
    TrackOrders(const TrackOrders&) = delete;
    TrackOrders& operator=(const TrackOrders&) = delete;

    // The list order active, the current place on its first track (none when empty), no stop place.
    void Start();
    // Appends to the list order; the shuffled order and the places do not change.
    void Append(ITrack* track);
    // Releases every track of both orders; the list order becomes active, with no places.
    void Clear();
    // Removes the first occurrence from each order. Places in the active order follow their tracks; a
    // place on the removed track moves to the track that follows it, or to none at the end.
    void Remove(ITrack* track);
    // Makes `order` (tracks of the list order, one new reference each) the active shuffled order.
    void UseShuffled(std::vector<ITrack*> order);
    void UseListOrder();

    const std::vector<ITrack*>& List() const { return list_; }
    const std::vector<ITrack*>& Active() const { return shuffledActive_ ? shuffled_ : list_; }
    bool ShuffledActive() const { return shuffledActive_; }

    // 0-based places in the active order.
    std::optional<size_t> current;
    std::optional<size_t> stop;

private:
    static void ReleaseAll(std::vector<ITrack*>& order);
    // Erases the first occurrence; its index, or none.
    static std::optional<size_t> EraseFirst(std::vector<ITrack*>& order, ITrack* track);
    void FollowRemoval(size_t removed);

    std::vector<ITrack*> list_;
    std::vector<ITrack*> shuffled_;
    bool shuffledActive_ = false;
};

}  // namespace zov
