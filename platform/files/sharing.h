// Internal: the sharing table of this process's open files, keyed by volume and (case-folded) path.
#pragma once

#include <memory>
#include <string>

#include "platform/files/volume.h"

namespace platform::files {

// Takes a place in the table for an open with `access` and `share`; null (sharing violation) when it
// conflicts with an open already there. The place is released when the returned token dies.
std::shared_ptr<void> AcquireShare(const Volume& volume, const std::string& path, DWORD access, DWORD share);
// True when every open of the file allows deleting (and renaming) it.
bool AllOpensAllowDelete(const Volume& volume, const std::string& path);

}  // namespace platform::files
