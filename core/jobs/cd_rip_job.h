// Rips one audio-CD track to an AAC content file.
#pragma once

#include "core/jobs/job.h"
#include "job_records.h"

namespace zov {

class CCdRipJob final : public CJob {
public:
    // False, with nothing created, when the track's audio reference is no CD track reference, when the
    // track lies outside the rip record's table, or when the rip operation cannot be made.
    bool Init(IEventManager* sink, const CdRipSettings* settings, ITrack* track, const TrackRipRecord* rip);
    bool Run(FILE* output) override;
    int32_t TrackIndex() const { return trackIndex_; }

private:
    const CdRipSettings* cdSettings_ = nullptr;
    const TrackRipRecord* rip_ = nullptr;
    int32_t trackIndex_ = 0;
};

// The 0-based track index of a CD track reference "d:\TRACKnn.CDA" (any case); false for another form.
bool CdTrackIndexOfReference(const char* reference, int32_t* index);

}  // namespace zov
