/*
 * Looks a drive up in the manager by its root path and copies out the track numbers; the installed
 * factory builds a new manager on each call.
 */
#include "app/model/cd_drive_manager_lookup.h"

bool CCdDriveManagerLookup::FindDriveByLetter(char letter, std::vector<int>* audioTrackNumbers)
{
    const char text[] = {letter, ':', '\\', '\0'};
    const CDDriveInfo* drive = manager_.FindDriveByLetter(text);
    if (drive == nullptr)
        return false;
    // A failed look-up leaves the caller's vector untouched.
    audioTrackNumbers->clear();
    for (const TocEntry& entry : drive->tocEntries)  // the record lists audio tracks only
        audioTrackNumbers->push_back(entry.trackNumber);
    return true;
}

void UseCdDriveManager()
{
    SetCdDriveLookupFactory([] { return std::make_unique<CCdDriveManagerLookup>(); });
}
