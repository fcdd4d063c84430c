#include "platform/cdrom/medium_notices.h"

#include <array>
#include <memory>
#include <mutex>

#include "platform/cdrom/cd_drives.h"
#include "platform/timers/timers.h"
#include "platform/user/volume_notices.h"

namespace cdrom {
namespace {

constexpr UINT kMediumPollMs = 1000;

// What the poll knows of each letter: the drive it last saw there and whether its disc was in. One lock
// covers a whole scan, so that two scans never report a change twice; the timer has a lock of its own,
// never held during a scan, since a scan's look at the drive table may load it and so map a drive.
struct MediumPollState {
    std::mutex scanLock;
    std::array<std::shared_ptr<AudioDrive>, 26> drives;  // kept until the next scan, so never mistaken
    std::array<bool, 26> present{};
    std::mutex timerLock;
    UINT timer = 0;
    bool rearmed = false;  // a drive was mapped since the last scan began
};

MediumPollState& ThePollState()
{
    static auto* state = new MediumPollState;
    return *state;
}

void BroadcastMedium(char letter, bool present)
{
    platform::user::BroadcastVolumeChange(present ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                                          platform::user::MediumRecord(letter));
}

// Polls every mapped drive that does not report its changes; a drive newer at its letter is only
// learnt. Answers whether there was any such drive.
bool ScanMedia(MediumPollState& state)
{
    std::lock_guard guard(state.scanLock);
    bool anyPolled = false;
    std::array<std::shared_ptr<AudioDrive>, 26> seen;
    for (char letter : CdDriveLetters()) {
        auto drive = AudioDriveForLetter(letter);
        if (!drive || drive->ReportsMediumChanges())
            continue;
        anyPolled = true;
        const bool present = drive->MediumPresent();
        const size_t slot = static_cast<size_t>(letter - 'A');
        if (state.drives[slot] == drive && state.present[slot] != present)
            BroadcastMedium(letter, present);
        seen[slot] = drive;
        state.present[slot] = present;
    }
    state.drives = seen;
    return anyPolled;
}

void PollMediaOnce(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    MediumPollState& state = ThePollState();
    {
        std::lock_guard guard(state.timerLock);
        state.rearmed = false;
    }
    const bool anyPolled = ScanMedia(state);
    std::lock_guard guard(state.timerLock);
    if (!anyPolled && !state.rearmed && state.timer != 0) {
        timeKillEvent(state.timer);
        state.timer = 0;
    }
}

}  // namespace

void NoteMediumChange(const AudioDrive& drive, bool present)
{
    for (char letter : CdDriveLetters()) {
        if (AudioDriveForLetter(letter).get() == &drive)
            BroadcastMedium(letter, present);
    }
}

void PollUnreportedMedia()
{
    MediumPollState& state = ThePollState();
    std::lock_guard guard(state.timerLock);
    state.rearmed = true;
    if (state.timer == 0)
        state.timer = timeSetEvent(kMediumPollMs, 0, PollMediaOnce, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

}  // namespace cdrom
