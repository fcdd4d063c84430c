// The running program's file in the layer's path form, split at the last separator without taking the
// trail byte of a double-byte character for one.
#pragma once

#include <string>

namespace shell {

// The program's full path ("\opt\orvella\orvella").
std::string ModulePath();
// Its folder with the trailing backslash ("\opt\orvella\").
std::string ModuleFolder();
// Its file name without extension ("orvella"): the name the single-instance mark and AutoPlay use.
std::string ModuleName();

// The long form of a path (GetLongPathName), or the path unchanged when the system cannot give it (a
// file that does not exist).
std::string LongPathOf(const std::string& path);

// The parts of a path: the folder up to and including the last separator, and the rest.
std::string FolderPart(const std::string& path);
std::string FilePart(const std::string& path);

}  // namespace shell
