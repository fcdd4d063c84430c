// All tracks of the library at one moment, one per track id, oldest package file first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content_model.h"

namespace zov {

struct SnapshotEntry {
    ITrack* track;  // one reference, held by the snapshot
    uint64_t time;  // creation time of the track's package file, 0 when there is none
    std::string id;
};

// Later tracks replace earlier ones with the same id; then by time ascending, equal times by id.
void SortSnapshot(std::vector<SnapshotEntry>& entries);

// A new enumerator with one reference over the tracks of `titles` (each in its play order).
HRESULT CreateTrackSnapshot(const std::vector<ITitle*>& titles, IEventManager* eventManager, IEnumTracks** out);

}  // namespace zov
