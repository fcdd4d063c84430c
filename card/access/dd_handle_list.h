// The open-handle list of the library, in opening order.
#pragma once

#include "card/access/quayside.h"

namespace quayside {

// True for a handle that this library opened and has not closed. Membership is tested before the
// record is read, so a closed or foreign pointer is never dereferenced.
bool IsOpenHandle(const DD_Handle* handle);
DD_Handle* NewHandle(WORD drive, HANDLE os);   // appended to the list; null when out of memory
bool CloseOpenHandle(DD_Handle* handle);       // unlinks, closes the OS handle, frees
int CloseAllHandles();                         // returns how many were open

}  // namespace quayside
