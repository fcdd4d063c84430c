// The windows hear when a CD drive letter's disc comes or goes: a volume arrival or removal notice with
// the media flag (WM_DEVICECHANGE, DBT_DEVICEARRIVAL / DBT_DEVICEREMOVECOMPLETE) to every top-level
// window. A drive that reports its changes (the simulated one) is heard at once; the others (real
// drives) are polled once a second on the layer's clock while they are mapped.
#pragma once

#include "platform/cdrom/audio_drive.h"

namespace cdrom {

// Tells the windows of each letter `drive` is mapped to that its disc came (present) or went.
void NoteMediumChange(const AudioDrive& drive, bool present);
// Starts the poll of the mapped drives that do not report their changes, unless it runs; it stops by
// itself once no such drive is mapped. A poll only learns the state of a drive new at its letter. Safe
// to call while the drive table is being filled: the first poll comes a second later.
void PollUnreportedMedia();

}  // namespace cdrom
