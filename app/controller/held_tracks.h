// Tracks held by a reference of their own while a playlist is emptied and filled again: a playlist may
// hold the only reference to a track it read from its file.
#pragma once

#include <vector>

#include "content_model.h"

class CHeldTracks {
public:
    CHeldTracks() = default;
    ~CHeldTracks()
    {
        for (ITrack* track : tracks_)
            if (track != nullptr)
                track->Release();
    }
    CHeldTracks(const CHeldTracks&) = delete;
    CHeldTracks& operator=(const CHeldTracks&) = delete;

    void Add(ITrack* track)
    {
        if (track != nullptr)
            track->AddRef();
        tracks_.push_back(track);
    }
    // Puts `track` (held here from now) in place of the one at `index`.
    void Replace(size_t index, ITrack* track)
    {
        if (track != nullptr)
            track->AddRef();
        if (tracks_[index] != nullptr)
            tracks_[index]->Release();
        tracks_[index] = track;
    }
    const std::vector<ITrack*>& Tracks() const { return tracks_; }
    size_t size() const { return tracks_.size(); }

private:
    std::vector<ITrack*> tracks_;
};

// Holds every track of `title` in its order (a position that gives no track holds a null, so that indexes
// stay positions).
inline void HoldTracksOf(ITitle* title, CHeldTracks& out)
{
    int32_t count = 0;
    if (title == nullptr || title->GetTrackCount(&count) != S_OK)
        return;
    for (int32_t position = 1; position <= count; ++position) {
        ITrack* track = nullptr;
        title->GetTrackAt(position, &track);
        out.Add(track);
    }
}

// Gives `title` back the held tracks, in their order.
inline void RefillTracks(ITitle* title, const CHeldTracks& held)
{
    title->RemoveAllTracks();
    for (ITrack* track : held.Tracks())
        if (track != nullptr)
            title->AddTrack(track);
}
