// CD drive letters. A letter maps to a CD volume that carries the drive's audio side (for the MCI
// cdaudio device); a simulated drive is also attached to ASPI. The drive table line
//     D: cd <settings file of a simulated drive>      or      D: cd /dev/sr0
// makes one from the settings file; a host optical drive the table does not name gets a free letter.
#pragma once

#include "platform/cdrom/audio_drive.h"
#include "platform/cdrom/sim_cd_drive.h"

#include <memory>
#include <string>
#include <vector>

namespace cdrom {

// Maps `letter` to a CD volume over `audio`; `target`, when given, is attached to ASPI.
void MapCdDrive(char letter, std::shared_ptr<AudioDrive> audio, std::shared_ptr<scsi::Target> target = nullptr);
// A simulated drive from settings, mapped to `letter` and attached to ASPI. Null with the reason.
std::shared_ptr<SimCdDrive> MapSimCdDrive(char letter, const SimCdSettings& settings, std::string* error = nullptr);
// The drive behind a CD letter, or null.
std::shared_ptr<AudioDrive> AudioDriveForLetter(char letter);
// Letters of the drive table that are CD drives, in order.
std::vector<char> CdDriveLetters();

// A real drive over the Linux cdrom ioctls (/dev/srN); null when the node cannot be opened.
std::shared_ptr<AudioDrive> OpenHostCdDrive(const std::string& node);
// Gives each host optical drive (/dev/srN, in number order) that no letter maps yet the first free letter
// from D:, as the system letters every drive; the letters given. Runs once the drive table has been read.
std::vector<char> MapHostCdDrives();

namespace test {
// The folder of the host's device nodes: "/dev" unless a test stands a folder of its own in.
void SetHostDeviceFolder(const std::string& folder);
}  // namespace test

}  // namespace cdrom
