// The jobs a track starts and ends: the rip of its CD track into a new content file, and the check-in of
// a card track. The track holds one job at a time; its owner ends it with one of the ending operations.
#include "asp_operation.h"
#include "content_library.h"
#include "core/jobs/card_jobs.h"
#include "core/jobs/cd_rip_job.h"
#include "core/track/zov_track.h"
#include "zov_result.h"

namespace zov {
namespace {

constexpr HRESULT kJobFailed = 1;

}  // namespace

HRESULT CZovTrack::CheckJobStart() const
{
    IEventManager* eventManager = EventManager();
    if (eventManager == nullptr)
        return E_FAIL;
    // A second start while a job is held would leave that job running with nobody to end it.
    if (job_ != nullptr || PlayerIsBusy(eventManager))
        return kZovBusy;
    return S_OK;
}

void CZovTrack::EndJob(bool stop)
{
    std::unique_ptr<LibraryJob> job = std::move(job_);
    if (!job)
        return;
    if (stop)
        job->StopHook();
    // Finish returns once the job's operation has stopped, so the job can go at once.
    job->Finish();
}

HRESULT CZovTrack::StartRip(const char* mediaFolder, const TrackRipRecord* rip, const char* name,
                            const char* romanizedName, const char* artist, const char* romanizedArtist,
                            const EmbeddedFileList* items, BSTR* fileName, int32_t progressCode,
                            int32_t withDescription, const CdRipSettings* settings)
{
    if (const HRESULT check = CheckJobStart(); check != S_OK)
        return check;
    auto owned = std::make_unique<CCdRipJob>();
    CCdRipJob* job = owned.get();
    job_ = std::move(owned);
    if (!job->Init(EventManager(), settings, this, rip))
        return kJobFailed;
    if (job->Begin(mediaFolder, fileName, name, romanizedName, artist, romanizedArtist,
                   const_cast<EmbeddedFileList*>(items), progressCode, kAspKindCd, withDescription))
        return S_OK;
    job->Finish();
    return kJobFailed;
}

HRESULT CZovTrack::StartRipDefault(const char* mediaFolder, const TrackRipRecord* rip, const char* name,
                                   const char* artist, const EmbeddedFileList* items, BSTR* fileName,
                                   int32_t progressCode, int32_t withDescription, const CdRipSettings* settings)
{
    return StartRip(mediaFolder, rip, name, nullptr, artist, nullptr, items, fileName, progressCode, withDescription,
                    settings);
}

HRESULT CZovTrack::CancelRip()
{
    EndJob(true);
    return S_OK;
}

HRESULT CZovTrack::EndRip()
{
    EndJob(false);
    return S_OK;
}

HRESULT CZovTrack::GetRipBlockHeader(int32_t item, void* out, int32_t length)
{
    if (auto* job = dynamic_cast<CJob*>(job_.get()))
        job->ItemBlockHeader(item, out, length);
    return S_OK;
}

HRESULT CZovTrack::GetRipContentIds(void* packageId, int32_t packageIdLength, void* blockId, int32_t blockIdLength)
{
    if (auto* job = dynamic_cast<CJob*>(job_.get()))
        job->ContentIds(packageId, packageIdLength, blockId, blockIdLength);
    return S_OK;
}

HRESULT CZovTrack::StartCheckOut(ITitle* cardPlaylist)
{
    if (library_ == nullptr)
        return E_FAIL;
    ITrack* tracks[1] = {this};
    return library_->StartCheckOut(cardPlaylist, tracks, 1);
}

HRESULT CZovTrack::EndCheckOut()
{
    return library_ != nullptr ? library_->EndCheckOut(0, 0) : E_FAIL;
}

HRESULT CZovTrack::EndCheckOutNoWait()
{
    return library_ != nullptr ? library_->EndCheckOutNoWait(0, 0) : E_FAIL;
}

HRESULT CZovTrack::StartCardTransfer()
{
    // The check-in takes the track off the card and its reference with it: a start while that job is
    // held is refused as busy, as any second start.
    if (job_ != nullptr)
        return kZovBusy;
    int32_t type = -1;
    if (FAILED(GetContentType(&type)) || type != kAspKindCardTrack)
        return E_INVALIDARG;
    if (const HRESULT check = CheckJobStart(); check != S_OK)
        return check;
    auto owned = std::make_unique<CCheckInJob>();
    CCheckInJob* job = owned.get();
    job_ = std::move(owned);
    return job->Init(EventManager(), this) ? S_OK : E_FAIL;
}

HRESULT CZovTrack::CancelJob()
{
    EndJob(false);
    return S_OK;
}

HRESULT CZovTrack::AbortJob()
{
    EndJob(true);
    return S_OK;
}

}  // namespace zov
