// The card jobs: a check-out writes tracks of the library into a playlist of a memory card through the
// card plug-in's transfer transaction; a check-in takes a card track back, removing it from the card.
// Neither writes a content file. Both are driven from the GUI thread; their progress, end and error
// reach the event manager there, never inside Init.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "card_device.h"
#include "core/jobs/card_job_notices.h"
#include "core/library/library_jobs.h"

namespace zov {

class CCheckOutJob final : public CheckOutJob {
public:
    CCheckOutJob() = default;
    CCheckOutJob(const CCheckOutJob&) = delete;
    CCheckOutJob& operator=(const CCheckOutJob&) = delete;
    ~CCheckOutJob() override { Finish(); }

    // Gathers the tracks, refuses an empty list and mixed or untransferable content before the card is
    // touched, and starts the transfer on a worker; true when it started.
    bool Init(IEventManager* sink, ITrack** tracks, int32_t count, uint32_t device, uint32_t playlist);
    bool Start(IEventManager* sink, ITrack** tracks, int32_t count, uint32_t device, uint32_t playlist) override
    {
        return Init(sink, tracks, count, device, playlist);
    }
    // The transfer stops before the next track is written.
    bool StopHook() override;
    // Ends a transfer that still runs (a track not yet written is not committed) and frees the lists.
    bool Finish() override;

    int32_t ContentType() const { return contentType_; }
    const std::vector<std::string>& PackagePaths() const { return packagePaths_; }

private:
    void Run();
    // 0 when every track was written, else the refusing step's code; `stopped` when a stop came first.
    uint32_t TransferTracks(uint32_t transaction, bool* stopped);
    static void OnProgress(uint32_t percent, uint32_t, uint32_t, uint32_t, uintptr_t user);

    std::vector<std::string> ids_;
    std::vector<std::string> packagePaths_;
    std::vector<std::string> audioCels_;
    std::vector<ITrack*> tracks_;  // the caller's, no reference
    int32_t contentType_ = -1;
    uint32_t device_ = 0;
    uint32_t playlist_ = 0;
    const TransferControlInterface* transfer_ = nullptr;
    PD_Handle target_ = nullptr;
    std::atomic<int32_t> currentTrack_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;
    CardJobNotices notices_;
};

class CCheckInJob final : public LibraryJob {
public:
    // Removes the card track named by the track's card reference; true when it was removed.
    bool Init(IEventManager* sink, ITrack* track);
    bool StopHook() override { return true; }
    bool Finish() override
    {
        notices_.Close();
        return true;
    }

private:
    CardJobNotices notices_;
};

// The card form of a pack reference, "<package id>?<block id>" in hex, as the transfer names entries;
// any other text is kept as it is.
std::string CardEntryReference(const std::string& audioReference);

}  // namespace zov
