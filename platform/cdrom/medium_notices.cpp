#include "platform/cdrom/medium_notices.h"

#include <array>
#include <mutex>

#include "platform/cdrom/cd_drives.h"
#include "platform/timers/timers.h"
#include "platform/user/volume_notices.h"

namespace cdrom {
namespace {

constexpr UINT kMediumPollMs = 1000;

// What the poll knows of each letter: the drive it last saw there and whether its disc was in. One lock
// covers a whole scan, so a scan of the timer and one of a new mapping never report a change twice.
struct MediumPollState {
    std::mutex lock;
    UINT timer = 0;
    std::array<const AudioDrive*, 26> drives{};
    std::array<bool, 26> present{};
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
// learnt. Answers whether there was any such drive. The caller holds the state's lock.
bool ScanMediaLocked(MediumPollState& state)
{
    bool anyPolled = false;
    std::array<const AudioDrive*, 26> seen{};
    for (char letter : CdDriveLetters()) {
        auto drive = AudioDriveForLetter(letter);
        if (!drive || drive->ReportsMediumChanges())
            continue;
        anyPolled = true;
        const bool present = drive->MediumPresent();
        const size_t slot = static_cast<size_t>(letter - 'A');
        if (state.drives[slot] == drive.get() && state.present[slot] != present)
            BroadcastMedium(letter, present);
        seen[slot] = drive.get();
        state.present[slot] = present;
    }
    state.drives = seen;
    return anyPolled;
}

void PollMediaOnce(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    MediumPollState& state = ThePollState();
    std::lock_guard guard(state.lock);
    if (!ScanMediaLocked(state) && state.timer != 0) {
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
    std::lock_guard guard(state.lock);
    if (state.timer == 0)
        state.timer = timeSetEvent(kMediumPollMs, 0, PollMediaOnce, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

}  // namespace cdrom
