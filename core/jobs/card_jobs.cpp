/*
 * Runs transfers to and removals from a memory card. For a check-out, Init fills the lists and
 * opens the notices before it starts the worker; from then on Run only reads them, and Finish
 * joins the worker before clearing them. That order stands in for a lock, so only the stop flag
 * and the current track number are atomic. A check-in has no worker: it deletes the card track
 * inside Init and posts its end.
 */
#include "core/jobs/card_jobs.h"

#include "content_model.h"
#include "core/events/card_catalog.h"
#include "core/events/card_references.h"
#include "core/events/card_services.h"
#include "core/util/bstr_text.h"
#include "core/util/hex_ids.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "package_registry.h"

namespace zov {
namespace {

// Content the card takes: own AAC content files, MP3 content files and downloaded package content.
bool Transferable(int32_t contentType)
{
    return contentType == 1 || contentType == 2 || contentType == 5;
}

// The package file that holds a pack reference's audio, "" when the registry does not know it; any other
// reference is its own path.
std::string PackagePathOf(const std::string& audioReference, IEventManager* sink)
{
    uint8_t packageId[kReferenceIdSize];
    uint8_t blockId[kReferenceIdSize];
    if (!ParsePackUrl(audioReference, packageId, sizeof packageId, blockId, sizeof blockId))
        return audioReference;
    IPackageRegistry* registry = nullptr;
    // With no registry to ask, the reference itself is returned, which differs from the empty text
    // given for a package the registry does not know.
    if (sink == nullptr || FAILED(sink->GetPackageRegistry(&registry)) || registry == nullptr)
        return audioReference;
    BSTR path = nullptr;
    std::string text;
    if (SUCCEEDED(registry->FindPackage(packageId, sizeof packageId, &path, nullptr)))
        BstrToNarrow(path, text);
    // The path is still null when the lookup fails without setting it, and SysFreeString accepts
    // null.
    SysFreeString(path);
    return text;
}

}  // namespace

std::string CardEntryReference(const std::string& audioReference)
{
    uint8_t packageId[kReferenceIdSize] = {};
    uint8_t blockId[kReferenceIdSize] = {};
    if (!ParsePackUrl(audioReference, packageId, sizeof packageId, blockId, sizeof blockId))
        return audioReference;
    std::string text;
    AppendHex(packageId, sizeof packageId, sizeof packageId, text);
    text += '?';
    AppendHex(blockId, sizeof blockId, sizeof blockId, text);
    return text;
}

bool CCheckOutJob::Init(IEventManager* sink, ITrack** tracks, int32_t count, uint32_t device, uint32_t playlist)
{
    // A worker that has run to its end stays joinable until Finish joins it, so Finish must come
    // between two starts. Assigning over a joinable std::thread would end the program.
    if (count <= 0 || tracks == nullptr || worker_.joinable())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        ITrack* track = tracks[i];
        if (track == nullptr)
            return false;
        int32_t type = -1;
        if (SUCCEEDED(track->GetContentType(&type))) {
            // -1 means no type has been read yet. The first readable type sets the rule for the
            // list: types 1, 1, 2 are refused at the third track. A track whose type cannot be
            // read is let through, but if none can be read the value stays -1 and the check after
            // the loop refuses the job.
            if (contentType_ == -1)
                contentType_ = type;
            else if (type != contentType_)
                return false;
        }
        ids_.push_back(TextOf(track, &ITrack::GetId));
        audioCels_.push_back(TextOf(track, &ITrack::GetAudioCel));
        packagePaths_.push_back(PackagePathOf(audioCels_.back(), sink));
        // The bare pointer is kept without a reference; the worker uses only the texts copied
        // above and the number of tracks.
        tracks_.push_back(track);
    }
    if (!Transferable(contentType_))
        return false;

    device_ = device;
    playlist_ = playlist;
    // Only S_OK counts here and in the catalog steps below, so a success code such as S_FALSE also
    // refuses the job.
    if (RequestCardControl(CardControl::kTransfer, device, &transfer_) != S_OK)
        return false;
    CardCatalog card;
    if (OpenCardCatalog(device, card) != S_OK || CardPlaylistHandle(card, playlist, &target_) != S_OK)
        return false;
    // The notices must be open before the worker starts, because posting reads the window and
    // serial without a lock.
    if (!notices_.Open(sink))
        return false;
    // Finish leaves the flag set; without this reset a reused job would stop before its first
    // track.
    stop_ = false;
    worker_ = std::thread(&CCheckOutJob::Run, this);
    return true;
}

bool CCheckOutJob::StopHook()
{
    // Only raises the flag and returns at once. The worker sees it at its next check, so a step
    // already under way runs to its end.
    stop_ = true;
    return true;
}

bool CCheckOutJob::Finish()
{
    // The flag goes up before the join so that the wait lasts no longer than the step in progress.
    // Closing the notices after the join drops what the worker posted last, and the lists go once
    // nobody reads them. A second call has nothing to join.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    notices_.Close();
    ids_.clear();
    packagePaths_.clear();
    audioCels_.clear();
    tracks_.clear();
    return true;
}

void CCheckOutJob::OnProgress(uint32_t percent, uint32_t, uint32_t, uint32_t, uintptr_t user)
{
    // The user value is the job's own address, handed over in TransferTracks, so the job must stay
    // in place while the plug-in may still report.
    const auto* job = reinterpret_cast<const CCheckOutJob*>(user);
    job->notices_.Progress(job->currentTrack_, percent & 0xFFu);
}

void CCheckOutJob::Run()
{
    uint32_t transaction = 0;
    // A refused begin leaves nothing to end; an end here would clean up another caller's transaction.
    if (const uint32_t code = transfer_->BeginTransfer(0, 1, &transaction); code != 0) {
        notices_.Failed(code);
        return;
    }
    bool stopped = false;
    const uint32_t code = TransferTracks(transaction, &stopped);
    // Outside a committed state the end cleans the transaction up: a track not yet written goes.
    const uint32_t ended = transfer_->EndTransfer(0);
    // A stopped transfer posts neither an end nor an error, whatever EndTransfer answered; whoever
    // stopped it must not wait for a closing notice.
    if (stopped)
        return;
    // The transfer's own code comes before that of the end: with 5 from the tracks and 7 from
    // EndTransfer, listeners get 5.
    if (code != 0)
        notices_.Failed(code);
    else if (ended != 0)
        notices_.Failed(ended);
    else
        notices_.Ended();
}

uint32_t CCheckOutJob::TransferTracks(uint32_t transaction, bool* stopped)
{
    const TransferControlInterface& x = *transfer_;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (stop_) {
            *stopped = true;
            return 0;
        }
        // Counts from 1 for the progress notices: the track at index 0 reports as 1. It is set
        // before the progress handle is made, so a callback from that handle finds the right
        // number.
        currentTrack_ = static_cast<int32_t>(i + 1);
        const std::string entry = CardEntryReference(audioCels_[i]);
        TransferProgressHandle* progress = nullptr;
        if (const uint32_t code =
                x.StartTransferProgress(transaction, &CCheckOutJob::OnProgress, reinterpret_cast<uintptr_t>(this),
                                        &progress))
            return code;
        // The same entry text fills both name fields, and the lengths leave out the closing zero.
        // The item only points into entry, which lives until the end of this pass.
        const TransferTrackItem item{static_cast<uint32_t>(entry.size()), entry.c_str(),
                                     static_cast<uint32_t>(entry.size()), entry.c_str()};
        const void* sources[1] = {packagePaths_[i].c_str()};
        const uintptr_t sizes[1] = {1};
        if (const uint32_t code = x.OpenTransferPackage(target_, 1, 1, &item, 0, 1, 1, 1, sizes, sources, 2))
            return code;
        if (const uint32_t code =
                x.ImportPackageEntriesFromFile(progress, static_cast<uint32_t>(entry.size()), entry.c_str(), nullptr))
            return code;
        // The last point where a stop leaves nothing of this track on the card.
        if (stop_) {
            *stopped = true;
            return 0;
        }
        // The call takes seven places for results; their values are not used afterwards.
        uint32_t r[7] = {};
        if (const uint32_t code =
                x.WriteTransferTrack(progress, 1, 1, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]))
            return code;
        if (const uint32_t code = x.FinishTransferTracks(progress))
            return code;
    }
    return 0;
}

bool CCheckInJob::Init(IEventManager* sink, ITrack* track)
{
    if (track == nullptr)
        return false;
    const std::string reference = TextOf(track, &ITrack::GetAudioCel);
    uint32_t device = 0;
    uint32_t number = 0;
    // Anything but a card reference is refused before the card is opened, so a library track
    // cannot be removed by this job.
    if (!IsCardUrl(reference) || !ParseCardUrl(reference, &device, &number))
        return false;
    CardCatalog card;
    PD_Handle handle = nullptr;
    if (OpenCardCatalog(device, card) != S_OK || CardTrackHandle(card, number, &handle) != S_OK)
        return false;
    if (card.catalog->DeleteCardTrack(handle) != 0)
        return false;
    // Reported only after the card accepted the delete; a refused one has already returned false.
    CardItemDeleted(device, CardItem::kTrack, number);
    // Posted: the end reaches the listeners through the message queue, after Init has returned.
    if (notices_.Open(sink))
        notices_.Ended();
    // True even when no notice window could be made: the track is already off the card, and only
    // the end notice is missing.
    return true;
}

}  // namespace zov
