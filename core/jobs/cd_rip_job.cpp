/*
 * Turns a track's CD audio reference into a table index and hands that track to a rip operation.
 * Init checks the index against the rip record's table before it creates the operation, so Run can
 * index the table without another check. The settings and the rip record are kept as plain
 * pointers, so the caller must keep both alive until Run has returned.
 */
#include "core/jobs/cd_rip_job.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "content_model.h"
#include "core/jobs/stream_operation_maker.h"
#include "core/util/bstr_text.h"

namespace zov {
namespace {

constexpr int32_t kDefaultFramesPerRead = 25;
constexpr int32_t kMaxFramesPerRead = 55;

}  // namespace

// For "d:\track07.cda" the number is 7 and the index 6. On failure *index is left untouched.
// TRACK00 parses and gives -1, which Init refuses.
bool CdTrackIndexOfReference(const char* reference, int32_t* index)
{
    if (reference == nullptr)
        return false;
    std::string upper(reference);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    char drive = 0;
    int number = 0;
    int consumed = 0;
    // %n is not counted in the result, so a match returns 2. consumed stays 0 when the text after
    // the number differs, and falls short of the size when more text follows.
    if (std::sscanf(upper.c_str(), "%c:\\TRACK%02d.CDA%n", &drive, &number, &consumed) != 2 ||
        consumed != static_cast<int>(upper.size()))
        return false;
    *index = number - 1;
    return true;
}

bool CCdRipJob::Init(IEventManager* sink, const CdRipSettings* settings, ITrack* track, const TrackRipRecord* rip)
{
    sink_ = sink;
    cdSettings_ = settings;
    settings_ = settings != nullptr ? settings->values : nullptr;
    track_ = track;
    rip_ = rip;
    if (track == nullptr || rip == nullptr)
        return false;
    BSTR cel = nullptr;
    std::string reference;
    const bool read = track->GetAudioCel(&cel) == S_OK && BstrToNarrow(cel, reference) == S_OK;
    SysFreeString(cel);
    // The table has no bound of its own; a track outside it would be read from beyond it.
    if (!read || !CdTrackIndexOfReference(reference.c_str(), &trackIndex_) || trackIndex_ < 0 ||
        rip->tracks == nullptr || trackIndex_ >= rip->trackCount)
        return false;
    IAspOperation* operation = nullptr;
    if (CreateStreamOperation(kAspCdRipper, &operation) != S_OK)
        return false;
    return AdoptOperation(operation, "Ripping file", sink);
}

bool CCdRipJob::Run(FILE* output)
{
    const int32_t* values = cdSettings_ != nullptr ? cdSettings_->values : nullptr;
    int32_t framesPerRead = values != nullptr ? values[CdRipSettings::kFramesPerRead] : 0;
    // Missing settings arrive here as 0. A value out of range takes the default and is not
    // clamped: 60 becomes 25, not 55.
    if (framesPerRead < 1 || framesPerRead > kMaxFramesPerRead)
        framesPerRead = kDefaultFramesPerRead;
    int32_t readPause = values != nullptr ? values[CdRipSettings::kReadPause] : 0;
    if (readPause < 0)
        readPause = 0;
    const TrackRipEntry& entry = rip_->tracks[trackIndex_];
    operation_->Rip(output, rip_->hostAdapter, rip_->target, rip_->lun, rip_->readCommand, framesPerRead, readPause,
                    trackIndex_, entry.values[1], entry.values[5], entry.values[9], progressCode_, values);
    return true;
}

}  // namespace zov
