// A volume over a host directory: the "dir" drive kind, and the host file system itself for paths that
// are on no drive letter. Names are found without regard to case when the exact name is absent.
// Attributes (read-only, hidden, system, archive) and the creation time are kept in extended attributes,
// or in a process-wide side table where the host file system has none, so they hold even for root.
#pragma once

#include <memory>
#include <string>

#include "platform/files/volume.h"

namespace platform::files {

std::shared_ptr<Volume> MakeDirectoryVolume(const std::string& hostRoot, UINT driveType = DRIVE_FIXED,
                                            const std::string& label = {});

}  // namespace platform::files
