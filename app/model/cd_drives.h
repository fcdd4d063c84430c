// What the library model asks of the CD ripping subsystem's drive manager: whether the drive of a letter
// holds an audio track numbered 1. The manager scans the drives when it is made, so the model makes one
// through the installed factory on its first CD open and keeps it, shared, until it is reset.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class CCdDriveLookup {
public:
    virtual ~CCdDriveLookup() = default;
    // False when no scanned drive answers for the letter; else the numbers of its audio tracks.
    virtual bool FindDriveByLetter(char letter, std::vector<int>* audioTrackNumbers) = 0;
};

using CdDriveLookupFactory = std::function<std::unique_ptr<CCdDriveLookup>()>;

// The program installs the drive manager's factory at start-up; without one no drive is found.
void SetCdDriveLookupFactory(CdDriveLookupFactory factory);
std::unique_ptr<CCdDriveLookup> MakeCdDriveLookup();

// The first character of Settings/CDMediaPath when that letter's root is a CD-ROM drive; otherwise the
// first CD-ROM drive from A to Z, which is then stored there (the letter alone); 0 when there is none.
char FindCdDriveLetter();
