// The jobs the library holds: file imports (MP3 or WAVE into a new content file) and check-outs of
// tracks to a card playlist. The library holds one job at a time.
#include <string>

#include "core/library/wave_probe.h"
#include "core/library/zov_content_library.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "platform/files/files.h"
#include "zov_result.h"

namespace zov {
namespace {

constexpr int32_t kModeWaveToAac = 2;

}  // namespace

bool CZovContentLibrary::IsBusyForJob() const
{
    // A second job would leave the held one running with nobody to end it.
    return job_ != nullptr || PlayerIsBusy(eventManager_);
}

HRESULT CZovContentLibrary::ImportFile(const char* folder, const char* sourcePath, int32_t mode, const char* name,
                                       const char* romanizedName, const char* artist, const char* romanizedArtist,
                                       void* extraFiles, BSTR* fileName, int32_t progressCode,
                                       int32_t withDescription, const int32_t* bitRate)
{
    // Tested before anything is opened or created, so a refused call leaves the running job and
    // its source file alone.
    if (IsBusyForJob())
        return kZovBusy;
    if (sourcePath == nullptr)
        return kZovImportNotStarted;

    std::unique_ptr<ImportJob> job;
    SourceFile source;
    int32_t contentType = 0;
    if (mode == kModeMp3ToAac || mode == kModeMp3Frames) {
        // The job only borrows this FILE. The handle stays here until the job has started and then
        // moves to importSource_, so that it outlives the job's reading.
        source.reset(win_fopen(sourcePath, "rb"));
        if (!source || !JobMakers().mp3Import)
            return kZovImportNotStarted;
        std::unique_ptr<Mp3ImportJob> mp3 = JobMakers().mp3Import();
        if (!mp3 || !mp3->Init(eventManager_, bitRate, source.get(), mode))
            return kZovImportNotStarted;
        job = std::move(mp3);
        contentType = kImportTypeMp3;
    } else if (mode == kModeWaveToAac) {
        WaveDataChunk data;
        if (!ProbeWaveFile(sourcePath, &data))
            return kZovImportNotStarted;
        // An unsupported format returns its own code, unlike the other failures here, which all
        // give kZovImportNotStarted.
        if (const HRESULT refusal = WaveFormatRefusal(data); refusal != S_OK)
            return refusal;
        source.reset(win_fopen(sourcePath, "rb"));
        if (!source || !JobMakers().waveImport)
            return kZovImportNotStarted;
        std::unique_ptr<WaveImportJob> wave = JobMakers().waveImport(data);
        if (!wave || !wave->Init(eventManager_, bitRate, source.get()))
            return kZovImportNotStarted;
        job = std::move(wave);
        contentType = kImportTypeWave;
    } else {
        return kZovImportNotStarted;
    }

    if (!job->Begin(folder, fileName, name, romanizedName, artist, romanizedArtist, extraFiles, progressCode,
                    contentType, withDescription)) {
        // Finish must run before the return: source is declared after job and so is closed first
        // on the way out, and by then nothing may still read from it.
        job->Finish();
        return kZovImportNotStarted;
    }
    // From here on the library is busy, until EndJob takes the job out again.
    job_ = std::move(job);
    importSource_ = std::move(source);
    return S_OK;
}

HRESULT CZovContentLibrary::ImportFileShort(const char* folder, const char* sourcePath, int32_t mode,
                                            const char* name, const char* artist, void* extraFiles, BSTR* fileName,
                                            int32_t progressCode, int32_t withDescription, const int32_t* bitRate)
{
    return ImportFile(folder, sourcePath, mode, name, nullptr, artist, nullptr, extraFiles, fileName, progressCode,
                      withDescription, bitRate);
}

// Ends the held job, if there is one, and then closes the import's source. The order matters: the
// job reads from that FILE until Finish has stopped it. With no job held this does no harm, so the
// callers need not check first.
void CZovContentLibrary::EndJob(bool stop)
{
    std::unique_ptr<LibraryJob> job = std::move(job_);
    if (job) {
        if (stop)
            job->StopHook();
        // Finish returns only once the job's work has stopped, so no pause is needed before the delete.
        job->Finish();
        job.reset();
    }
    importSource_.reset();
}

// Runs StopHook before Finish, where CloseImport goes straight to Finish. CJob's StopHook only
// returns true, so for the import jobs both take the same path. The result is S_OK whether or not
// a content file was completed.
HRESULT CZovContentLibrary::FinishImport()
{
    EndJob(true);
    return S_OK;
}

HRESULT CZovContentLibrary::CloseImport()
{
    EndJob(false);
    return S_OK;
}

HRESULT CZovContentLibrary::FinishWaveImport()
{
    return FinishImport();
}

HRESULT CZovContentLibrary::CloseWaveImport()
{
    return CloseImport();
}

// Starts copying tracks to the card playlist that the title stands for. The title's package path
// is a card URL, from which the device and playlist numbers are parsed. A title that is not on a
// card gives E_INVALIDARG even while another job runs, because it is tested first.
HRESULT CZovContentLibrary::StartCheckOut(ITitle* title, ITrack** tracks, int32_t count)
{
    int32_t onCard = 0;
    if (title == nullptr || title->IsOnCard(&onCard) != S_OK || onCard == 0)
        return E_INVALIDARG;
    if (IsBusyForJob())
        return kZovBusy;
    BSTR packagePath = nullptr;
    const HRESULT read = title->GetPackagePath(&packagePath);
    std::string reference;
    const bool haveText = read == S_OK && BstrToNarrow(packagePath, reference) == S_OK;
    // Freed on both outcomes, as the text is already copied into reference; SysFreeString accepts
    // null.
    SysFreeString(packagePath);
    uint32_t device = 0;
    uint32_t playlist = 0;
    if (!haveText || !ParseCardUrl(reference, &device, &playlist))
        return E_INVALIDARG;

    if (!JobMakers().checkOut)
        return E_FAIL;
    std::unique_ptr<CheckOutJob> job = JobMakers().checkOut();
    if (!job)
        return E_FAIL;
    // The plain pointer is taken before the move, which leaves job empty.
    CheckOutJob* started = job.get();
    // Held also when it did not start, until EndCheckOut.
    job_ = std::move(job);
    // After a failed Start the library stays busy until EndCheckOut, while the E_FAIL returns
    // above leave no job behind.
    return started->Start(eventManager_, tracks, count, device, playlist) ? S_OK : E_FAIL;
}

// Neither argument is used, since the library holds at most one job.
HRESULT CZovContentLibrary::EndCheckOut(int32_t, int32_t)
{
    EndJob(true);
    return S_OK;
}

HRESULT CZovContentLibrary::EndCheckOutNoWait(int32_t, int32_t)
{
    EndJob(true);
    return S_OK;
}

}  // namespace zov
