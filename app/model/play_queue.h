// The play queue: the current playlist's tracks in list order (entries numbered from 1) and the order in
// which they play, as entry numbers: element 0 is always -1, element p is the entry at position p of the
// playlist's play order, -1 where that position holds a track that is not in the queue.
//
// A track whose content is missing right now (a card or drive that is away, a file being replaced) is
// left out of the queue but stays in its playlist, so it comes back when its content does.
#pragma once

#include <vector>

#include "content_model.h"

class CPlayQueue {
public:
    CPlayQueue() = default;
    virtual ~CPlayQueue() = default;
    CPlayQueue(const CPlayQueue&) = delete;
    CPlayQueue& operator=(const CPlayQueue&) = delete;

    // Rebuilds the queue from the playlist. A start entry of 1 or more becomes the current one;
    // otherwise the playlist's current track stays current.
    void Load(ITitle* playlist, int startEntry);
    void BuildOrder(ITitle* playlist, int startEntry);
    void BuildSequentialOrder();
    // The first position of the order that plays the entry, -1 when none does.
    int OrderPositionOf(int entry) const;

    int EntryCount() const { return static_cast<int>(tracks_.size()); }
    // The track of an entry (1-based), null outside the queue.
    ITrack* TrackAt(int entry) const;
    const std::vector<ITrack*>& Tracks() const { return tracks_; }
    const std::vector<int>& Order() const { return order_; }

private:
    // The entry whose track is at list position `position`, or the next entry after it; 1 when none.
    int EntryAtListPosition(int position) const;

    std::vector<ITrack*> tracks_;             // no references held
    std::vector<int> listPositionOfEntry_;    // list position (1-based) of each entry, index entry - 1
    std::vector<int> order_{-1};
    bool missingTracks_ = false;
};

// The core's play mode for a repeat mode (0 normal, 1 repeat one, 2 repeat all, 3 shuffle).
int PlayModeOfRepeatMode(int repeatMode);
// The play mode a playlist is given for a repeat mode: a card playlist always plays in list order
// without repeating, as the card's own players do.
int PlayModeOfPlaylist(ITitle* playlist, int repeatMode);

// Arguments of ITitle::SetPlayMode as the program uses them: list order, applied at once, and the shuffle
// that moves the current track to the front.
inline constexpr int kListOrderPlayMode = 1;
inline constexpr int kApplyPlayMode = 1;
inline constexpr int kShuffleCurrentFirst = 2;
