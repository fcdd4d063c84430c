// The recording dialog's CD recordings: one CD track at a time ripped into a new content file in the
// media folder, with the drive's block length set for the rip and put back after it.
#include <algorithm>
#include <string>

#include "app/controller/library_controller.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/shell/manager_service.h"
#include "app/shell/platform_gates.h"
#include "app/shell/profile_settings.h"
#include "core/util/bstr_text.h"

namespace {

// Rips one CD track at a time into the media folder. StartTrackRip prepares the drive and starts
// the rip; FinishTrackRip or AbortTrackRip ends it. They share toolJob_, which holds the drive
// manager, the drive and its earlier block length until RestoreRipBlockLength puts that back. A
// start that returned 1 needs one finish or abort after it, while a start that fails cleans up
// after itself.
constexpr int32_t kDigitalReadCommand = 0xBE;  // READ CD
constexpr int32_t kAnalogueReadCommand = 255;  // the drive plays and the sound card records

}  // namespace

// Returns 1 only when the rip is running. The refusals before the drive manager is fetched leave
// toolJob_ untouched; a missing drive releases the manager again, and a failed StartRip also
// restores the block length.
int CLibraryController::StartTrackRip(CTrackItem* item)
{
    ITrack* track = item != nullptr ? item->GetTrack() : nullptr;
    const std::string folder = tool_jobs::ExistingMediaFolder();
    if (track == nullptr || folder.empty())
        return 0;
    if (IsWindowsNT() && GetAdminLevel() < shell::kAdministratorLevel)
        StartManagerService();
    // A recording ends with the block length put back on its own drive: none is started over one that
    // is still held.
    if (toolJob_.running)
        return 0;
    // The job keeps the manager because the drive pointer found through it is used again when the
    // block length is restored.
    toolJob_.driveManager = model_->CdDrives();
    auto* manager = dynamic_cast<CCdDriveManagerLookup*>(toolJob_.driveManager.get());
    const std::string cel = zov::TextOf(track, &ITrack::GetAudioCel);
    // A null manager or an empty cel leaves the drive null, so the drive check below also
    // guarantees that the manager is not null from there on.
    toolJob_.drive = manager != nullptr && !cel.empty() ? manager->Manager().FindDriveByLetter(cel.c_str()) : nullptr;
    // A saved density of 0 means there is nothing to put back: RestoreRipBlockLength then skips
    // the drive. A failed GetBlockLength sets it to 0 again for that reason.
    toolJob_.savedDensity = 0;
    toolJob_.savedBlockLength = 0;
    tool_jobs::TakeShownTextsAsEdited(*item);
    CDDriveInfo* drive = toolJob_.drive;
    if (drive == nullptr) {
        toolJob_.driveManager.reset();
        return 0;
    }
    if (!manager->Manager().GetBlockLength(*drive, &toolJob_.savedDensity, &toolJob_.savedBlockLength))
        toolJob_.savedDensity = 0;
    manager->Manager().SetBlockLength(*drive, drive->densityCode, drive->blockLength);
    settings::WriteInt(settings::kFrameSize, drive->blockLength);
    // Only a setting of exactly 1 picks 255; 0, 2 or any other value picks 0xBE.
    drive->readCommand = settings::ReadInt(settings::kAnalogCheck, settings::defaults::kAnalogCheck) == 1
                             ? kAnalogueReadCommand
                             : kDigitalReadCommand;

    toolJob_.ripTracks.clear();
    for (const TocEntry& entry : drive->tocEntries) {
        TrackRipEntry row;
        const int32_t values[11] = {entry.trackNumber, entry.startLba, entry.startM,      entry.startS,
                                    entry.startF,      entry.endLba,   entry.endM,        entry.endS,
                                    entry.endF,        entry.preEmphasis, entry.spare};
        std::copy(values, values + 11, row.values);
        toolJob_.ripTracks.push_back(row);
    }
    toolJob_.rip = TrackRipRecord{};
    toolJob_.rip.hostAdapter = drive->hostAdapter;
    toolJob_.rip.target = drive->target;
    toolJob_.rip.lun = drive->lun;
    toolJob_.rip.readCommand = drive->readCommand;
    // The record points into the ripTracks buffer, so it is set after the loop has filled the
    // vector. Growing or clearing ripTracks during the rip would leave this pointer dangling.
    toolJob_.rip.tracks = toolJob_.ripTracks.data();
    toolJob_.rip.trackCount = static_cast<int32_t>(toolJob_.ripTracks.size());

    const std::string title = item->GetEditedName(), titleReading = item->GetEditedReading();
    const std::string artist = item->GetEditedArtist(), artistReading = item->GetEditedArtistReading();
    BSTR output = nullptr;
    const HRESULT started = track->StartRip(folder.c_str(), &toolJob_.rip, title.c_str(), titleReading.c_str(),
                                            artist.c_str(), artistReading.c_str(), PreparePictureList(), &output, 0, 1,
                                            &jobSettings_);
    std::string path;
    zov::BstrToNarrow(output, path);
    // The text is copied into path before the BSTR is freed. SysFreeString accepts null, so a
    // start without output needs no branch of its own.
    SysFreeString(output);
    // Any result other than S_OK counts as not started, including success codes such as S_FALSE.
    if (started != S_OK) {
        // No recording follows to put the drive back: it is put back now.
        RestoreRipBlockLength();
        return 0;
    }
    newOutputs_.push_back(path);
    toolJob_.running = true;
    toolJob_.output = path;
    return 1;
}

// Safe to repeat: the first call clears the density, the drive and the manager, so a second one
// finds nothing to set.
void CLibraryController::RestoreRipBlockLength()
{
    auto* manager = dynamic_cast<CCdDriveManagerLookup*>(toolJob_.driveManager.get());
    if (manager != nullptr && toolJob_.drive != nullptr && toolJob_.savedDensity != 0)
        manager->Manager().SetBlockLength(*toolJob_.drive, toolJob_.savedDensity, toolJob_.savedBlockLength);
    toolJob_.savedDensity = 0;
    toolJob_.drive = nullptr;
    toolJob_.driveManager.reset();
}

int CLibraryController::FinishTrackRip(CTrackItem* item)
{
    ITrack* track = item != nullptr ? item->GetTrack() : nullptr;
    if (track == nullptr)
        return 0;
    // The rip is ended before the block length goes back, so the drive keeps the rip's setting
    // until then. A null track returns earlier and leaves the job as it was.
    track->EndRip();
    RestoreRipBlockLength();
    EndToolJob(false);
    return 1;
}

int CLibraryController::AbortTrackRip(CTrackItem* item)
{
    ITrack* track = item != nullptr ? item->GetTrack() : nullptr;
    if (track == nullptr)
        return 0;
    track->CancelRip();
    // Same order as in FinishTrackRip; only the track call and the flag given to EndToolJob
    // differ.
    RestoreRipBlockLength();
    EndToolJob(true);
    return 1;
}

int CLibraryController::AddRecordedTracks(int firstRow)
{
    AddNewOutputsToLibrary(firstRow, true);
    return 1;
}
