// The track reader control table: plays one card track at a time as 16-bit PCM through the host's
// frame callback. While a track is open the reader state is not idle and the changing operations of the
// other control tables answer 448.
#pragma once

#include "card_device.h"

namespace cardplug {

const TrackReaderControlInterface& TrackReaderControl();

} // namespace cardplug
