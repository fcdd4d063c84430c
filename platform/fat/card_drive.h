// The "card" drive kind: a drive letter whose volume is the FAT12/FAT16 file system on the card in a
// simulated reader, read and written through the reader's sector API.
//
// In the settings file, "E: card /path/card.img" opens a reader on the image and serves its file system
// on E:; the reader is attached to E: when "\\.\E:" is first opened. From code, MapCardDrive maps the
// letter and attaches the reader at once.
#pragma once

#include <memory>

#include "platform/files/volume.h"

namespace scsi {
class SimCardReader;
}

namespace platform::fat {

// Attaches `reader` as the disk of `letter` and maps the letter to the card's file system.
void MapCardDrive(char letter, std::shared_ptr<scsi::SimCardReader> reader);
// The card's file system as a volume, without mapping it.
std::shared_ptr<files::Volume> MakeCardVolume(std::shared_ptr<scsi::SimCardReader> reader);

}  // namespace platform::fat
