// The library model's CD drive look-up over the CD ripping subsystem's drive manager, which scans the
// drives over ASPI when it is made.
#pragma once

#include "app/cd/drive/cd_drive_manager.h"
#include "app/model/cd_drives.h"

class CCdDriveManagerLookup final : public CCdDriveLookup {
public:
    bool FindDriveByLetter(char letter, std::vector<int>* audioTrackNumbers) override;
    CCDDriveManager& Manager() { return manager_; }

private:
    CCDDriveManager manager_;
};

// Makes the model's CD opens use the drive manager (the program calls it once at start-up).
void UseCdDriveManager();
