// The downloaded packages the library took in from where they were saved, outside the download folder
// (opened from the file manager, or handed over): kept by path in the program's profile, so that the
// download source lists them at every start as it lists the download folder's, until the user deletes
// them from the library or their file is gone. Paths are kept as the program named them (code page 932).
#pragma once

#include <string>
#include <vector>

namespace drumlin {

// The kept packages in the order they were taken in; none before the profile has its key.
std::vector<std::string> KeptPackages();
// Keeps the package at the end of the list, once.
bool KeepPackage(const std::string& path);
// Takes the package off the list; true also when it was not there.
bool ForgetPackage(const std::string& path);

}  // namespace drumlin
