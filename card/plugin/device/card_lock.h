// The card lock around the writes of a transfer or an edit: the card locked in its reader through the
// card access library, after the card's volume wrote out what it still held. Locks nest per connection;
// the outermost pair takes and gives back the library handle.
#pragma once

#include "card/plugin/device/card_connections.h"

namespace cardplug {

// True with the card locked; false with nothing taken (no library handle, or a reader refusing the
// lock, which gives back the handle).
bool LockCard(CardConnection* conn);
void UnlockCard(CardConnection* conn);

// Makes the file system write out what it holds of the volume of `drive` (1 = A:). A volume that cannot
// be opened is left as it is.
void FlushVolume(unsigned drive);

} // namespace cardplug
