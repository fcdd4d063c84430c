/*
 * Works out where tracks and sessions end from their starts: TrackAt asks TrackEnd, which takes
 * the next start within a session and SessionLeadOut at a session's end, so sectors in a session
 * gap belong to no track.
 */
#include "platform/cdrom/disc_layout.h"

#include <algorithm>

namespace cdrom {

uint32_t DiscLayout::SessionLeadOut(int session) const
{
    uint32_t lastStart = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].session == session)
            lastStart = tracks[i].start;
        if (tracks[i].session > session) {
            uint32_t next = tracks[i].start;
            // A next session at 20000 gives 8600; starts up to 11400 are used unchanged, as
            // subtracting would give zero or wrap.
            uint32_t end = next > kSessionGap ? next - kSessionGap : next;
            return std::max(end, lastStart + 1);
        }
    }
    return leadOut;
}

const TrackLayout* DiscLayout::TrackAt(uint32_t lba) const
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (lba >= tracks[i].start && lba < TrackEnd(i))
            return &tracks[i];
    }
    return nullptr;
}

uint32_t DiscLayout::TrackEnd(size_t index) const
{
    if (index + 1 < tracks.size() && tracks[index + 1].session == tracks[index].session)
        return tracks[index + 1].start;
    return SessionLeadOut(tracks[index].session);
}

}  // namespace cdrom
