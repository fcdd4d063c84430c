// The locks around a format: the card locked in its reader through the card access library and the
// card's volume locked, so that nothing of the old file system is written while the raw sectors change;
// the unlock dismounts the volume, so the next access reads the new file system.
#pragma once

#include "card/access/quayside.h"
#include "platform/types.h"

namespace cardplug {

struct FormatLock {
    DD_Handle* library = nullptr;
    HANDLE volume = INVALID_HANDLE_VALUE;
};

// Drive 1 = A:. True with everything locked; false with nothing left locked or open.
bool LockForFormat(unsigned drive, FormatLock* lock);
void UnlockAfterFormat(FormatLock* lock);

} // namespace cardplug
