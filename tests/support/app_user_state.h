// The program's per-user state for a test of its windows or library: the registry, home and data folders
// inside the test's temporary folder, the profile key the program uses, no drives mapped and no CD drive
// look-up, so that no test sees a user's settings or another test's.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "app/model/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace test_support {

inline void UseTestUserState(const TempFolder& temp)
{
    platform::registry::SetStorageFolder(temp.File("registry"));
    std::filesystem::create_directories(temp.File("home"));
    setenv("HOME", temp.File("home").c_str(), 1);
    setenv("XDG_DATA_HOME", temp.File("data").c_str(), 1);
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::drives::ClearDrives();
    SetCdDriveLookupFactory(nullptr);
}

}  // namespace test_support
