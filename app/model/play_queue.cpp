/*
 * Turns a playlist into a queue of playable entries and a play order that refers to them by
 * number. Load first reads the tracks in list order, skipping those without content, then restores
 * the play mode and lets BuildOrder map each play position to an entry. While it works it changes
 * the playlist's mode and current position, and sets both again before it returns. The tracks are
 * borrowed pointers, so the queue has to be reloaded or emptied before they go away.
 */
#include "app/model/play_queue.h"

#include <algorithm>

#include "app/model/item_holders.h"

namespace {

constexpr int32_t kContentMissing = -1;

bool IsShuffled(int playMode)
{
    // The low byte alone decides: 0x301 and 0x201 have 1 there and play in list order, while 0 is
    // the shuffle.
    return (playMode & 0xFF) == 0;
}

}  // namespace

int PlayModeOfPlaylist(ITitle* playlist, int repeatMode)
{
    int32_t onCard = 0;
    if (playlist != nullptr && playlist->IsOnCard(&onCard) == S_OK && onCard != 0)
        return 1;
    return PlayModeOfRepeatMode(repeatMode);
}

int PlayModeOfRepeatMode(int repeatMode)
{
    switch (repeatMode) {
    case 1:
        return 0x301;
    case 2:
        return 0x201;
    case 3:
        return 0;
    // Repeat mode 0 and any unknown value end here, as list order without repeating.
    default:
        return 1;
    }
}

ITrack* CPlayQueue::TrackAt(int entry) const
{
    return entry >= 1 && entry <= EntryCount() ? tracks_[static_cast<size_t>(entry) - 1] : nullptr;
}

int CPlayQueue::EntryAtListPosition(int position) const
{
    for (size_t i = 0; i < listPositionOfEntry_.size(); ++i)
        if (listPositionOfEntry_[i] >= position)
            return static_cast<int>(i) + 1;
    return 1;
}

void CPlayQueue::Load(ITitle* playlist, int startEntry)
{
    tracks_.clear();
    listPositionOfEntry_.clear();
    missingTracks_ = false;
    if (playlist == nullptr) {
        order_.assign(1, -1);
        return;
    }

    ITrack* current = nullptr;
    if (playlist->GetCurrentTrack(&current) != S_OK)
        current = nullptr;
    int32_t playMode = kListOrderPlayMode;
    playlist->GetPlayMode(&playMode);
    // The enumerator follows the play order, so list order is set before the tracks are read.
    playlist->SetPlayMode(kListOrderPlayMode, kApplyPlayMode, kShuffleCurrentFirst);

    // The tracks in list order; those without content now stay in the playlist but not in the queue.
    CItemEnumerator tracks;
    tracks.AttachPlaylist(playlist);
    int listPosition = 0;
    while (ITrack* track = tracks.NextTrack()) {
        // Counted before the content check, so a skipped track still uses up its list position.
        ++listPosition;
        // If the call writes no type, the track counts as missing.
        int32_t type = kContentMissing;
        track->GetContentType(&type);
        if (type == kContentMissing) {
            missingTracks_ = true;
            continue;
        }
        tracks_.push_back(track);
        listPositionOfEntry_.push_back(listPosition);
    }
    tracks.Release();

    int start = 1;
    if (startEntry >= 1) {
        start = startEntry;
        const int position = start <= EntryCount() ? listPositionOfEntry_[static_cast<size_t>(start) - 1] : start;
        playlist->SetCurrentPosition(position);
    } else if (current != nullptr) {
        int32_t position = 0;
        if (playlist->GetPositionOfTrack(current, &position) != S_OK || position < 1)
            position = 1;
        start = EntryAtListPosition(position);
        // Made current before the old mode returns, because a shuffle moves the current track to
        // the front.
        playlist->SetCurrentPosition(position);
    }

    playlist->SetPlayMode(playMode, kApplyPlayMode, kShuffleCurrentFirst);
    BuildOrder(playlist, start);

    if (startEntry < 1) {
        if (current != nullptr) {
            int32_t position = 0;
            // Asked again, since the restored mode may have put the track at another position.
            if (playlist->GetPositionOfTrack(current, &position) != S_OK || position < 1)
                position = 1;
            playlist->SetCurrentPosition(position);
        }
    } else {
        // From here positions follow the play order: with the order -1, 3, 1, 2, start entry 3 is
        // at position 1.
        playlist->SetCurrentPosition(OrderPositionOf(startEntry));
    }
}

void CPlayQueue::BuildSequentialOrder()
{
    order_.assign(1, -1);
    for (int entry = 1; entry <= EntryCount(); ++entry)
        order_.push_back(entry);
}

void CPlayQueue::BuildOrder(ITitle* playlist, int startEntry)
{
    int32_t playMode = kListOrderPlayMode;
    if (playlist != nullptr)
        playlist->GetPlayMode(&playMode);
    const bool shuffled = IsShuffled(playMode);
    // In list order with nothing missing, entry n plays at position n, so no walk is needed.
    if (!shuffled && !missingTracks_) {
        BuildSequentialOrder();
        return;
    }

    // Walk the playlist's play order; each track takes the smallest entry of it not taken yet (a track
    // listed twice takes its entries in ascending order). In shuffled order the first track is the
    // current one, which the shuffle put in front: it plays the start entry.
    order_.assign(1, -1);
    std::vector<bool> taken(tracks_.size(), false);
    CItemEnumerator tracks;
    tracks.AttachPlaylist(playlist);
    bool first = true;
    while (ITrack* track = tracks.NextTrack()) {
        // Matters for a track listed twice: if it is entries 1 and 3 and the start is 3, the plain
        // search below would take 1.
        if (shuffled && first && startEntry >= 1 && startEntry <= EntryCount() && TrackAt(startEntry) == track &&
            !taken[static_cast<size_t>(startEntry) - 1]) {
            order_.push_back(startEntry);
            taken[static_cast<size_t>(startEntry) - 1] = true;
            first = false;
            continue;
        }
        first = false;
        int entry = -1;
        for (size_t i = 0; i < tracks_.size(); ++i) {
            if (tracks_[i] == track && !taken[i]) {
                entry = static_cast<int>(i) + 1;
                taken[i] = true;
                break;
            }
        }
        // A track outside the queue still adds its -1, which keeps later positions aligned. With
        // the second of three missing, the order is -1, 1, -1, 2.
        order_.push_back(entry);
    }
    tracks.Release();
}

int CPlayQueue::OrderPositionOf(int entry) const
{
    // Element 0 holds -1, so a real entry is found at position 1 or later.
    const auto found = std::find(order_.begin(), order_.end(), entry);
    return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
}
