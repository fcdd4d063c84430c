// The drive table: a letter maps to a Volume. It is read once from the layer's settings file
// ($ORVELLA_DRIVES, else $XDG_CONFIG_HOME/orvella/drives.conf, else ~/.config/orvella/drives.conf), lines of
//     <letter>: <kind> <argument...> [# comment]
// e.g. "D: dir /srv/music" or "E: dir removable /mnt/stick". The "dir" kind is built in
// (optional type word fixed|removable|cdrom before the folder); other kinds ("cd", "card") are registered by
// their services. Once the file is read, host drives the table does not name get free letters, as the
// system letters every drive it finds (the "cd" service gives each host optical drive one from D:).
// Tests set the table from code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/files/volume.h"

DWORD GetLogicalDrives();
DWORD GetLogicalDriveStringsA(DWORD length, LPSTR buffer);
inline DWORD GetLogicalDriveStrings(DWORD length, LPSTR buffer) { return GetLogicalDriveStringsA(length, buffer); }
UINT GetDriveTypeA(LPCSTR root);
inline UINT GetDriveType(LPCSTR root) { return GetDriveTypeA(root); }

namespace platform::drives {

void MapDrive(char letter, std::shared_ptr<files::Volume> volume);
// A "dir" drive over a host folder.
void MapDirectoryDrive(char letter, const std::string& hostFolder, UINT driveType = DRIVE_FIXED);
void UnmapDrive(char letter);
// Empties the table (and stops it from being read from the settings file afterwards).
void ClearDrives();
// Null when the letter is not mapped.
std::shared_ptr<files::Volume> VolumeForDrive(char letter);

// Builds a volume of a registered kind from the rest of a settings line; null when the line is unusable.
using VolumeFactory = std::function<std::shared_ptr<files::Volume>(const std::string& argument)>;
void RegisterVolumeKind(const std::string& kind, VolumeFactory factory);

// Runs once the table has been read from the settings file: maps the host's drives of a service that the
// table left without a letter.
using HostDriveFinder = std::function<void()>;
void RegisterHostDriveFinder(HostDriveFinder finder);
// The first letter from `from` to Z that maps nothing; 0 when all are taken.
char FirstFreeLetter(char from);

// Reads a settings file into the table (adding to what is there). False when the file cannot be read;
// unusable lines are skipped and reported through OutputDebugString.
bool LoadDriveTable(const std::string& path);
std::string DefaultDriveTablePath();

namespace test {
// Empties the table and lets its next use read the settings file again, as the program's start does.
void ReadTableAgain();
}  // namespace test

}  // namespace platform::drives
