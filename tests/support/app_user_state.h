// The program's per-user state for a test of its windows or library: the registry, home and data folders
// inside the test's temporary folder, the profile key the program uses, no drives mapped and no CD drive
// look-up, so that no test sees a user's settings or another test's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/model/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace test_support {

// The state in `folder`, which the caller keeps (a benchmark's runs share one).
inline void UseUserStateIn(const std::string& folder)
{
    platform::registry::SetStorageFolder(folder + "/registry");
    std::filesystem::create_directories(folder + "/home");
    setenv("HOME", (folder + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");  // the desktop's user folders are the new home's
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::drives::ClearDrives();
    SetCdDriveLookupFactory(nullptr);
}

inline void UseTestUserState(const TempFolder& temp)
{
    UseUserStateIn(temp.path());
}

}  // namespace test_support
