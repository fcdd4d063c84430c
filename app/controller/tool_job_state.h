// What the controller keeps while a tool dialog's recording or import runs: the records the core's job
// reads until it ends, the drive's block length to put back after a recording, and the output of the
// job it started.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/cd/drive/cd_drive_info.h"
#include "app/model/cd_drives.h"
#include "app/model/track_item.h"
#include "job_records.h"

struct CToolJobState {
    // The recording drive: its record lives in the drive manager, which is held while it is in use.
    std::shared_ptr<CCdDriveLookup> driveManager;
    CDDriveInfo* drive = nullptr;
    // Density code and block length before the recording; a density of 0 means nothing to put back.
    int savedDensity = 0;
    int savedBlockLength = 0;
    // The rip's drive and track table, read by the job until it ends.
    TrackRipRecord rip;
    std::vector<TrackRipEntry> ripTracks;
    // The picture files handed to the running job.
    std::vector<std::string> pictures;
    std::vector<const char*> picturePointers;
    EmbeddedFileList pictureList;
    // The output of the job this controller started, while it is neither finished nor aborted.
    bool running = false;
    std::string output;
};

namespace tool_jobs {

// The media folder as the profile names it now; empty when no such folder exists.
std::string ExistingMediaFolder();
// What a row's item shows becomes what the new content file is given (title and artist coded).
void TakeShownTextsAsEdited(CTrackItem& item);

}  // namespace tool_jobs
