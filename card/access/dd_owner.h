// Ownership of the library: one process at a time. Inside a process the owner's id is kept; between
// processes a lock on a file decides, and the system drops that lock when its owner dies.
#pragma once

#include "platform/types.h"

namespace quayside {

// DDSysInit's claim: 0, DD_E_ALREADY_OPEN for the owner, DD_E_GENERAL for any other process.
DWORD ClaimOwnership();
void ReleaseOwnership();
bool CallerIsOwner();

}  // namespace quayside
