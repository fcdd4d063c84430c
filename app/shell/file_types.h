// The ".sdi" and ".aacx" file types: open commands in the layer's HKEY_CLASSES_ROOT, and the desktop's
// application entry and MIME types under the user's data folder.
#pragma once

#include <string>

// Creates or opens HKEY_CLASSES_ROOT\subKey and sets its default value to the text; the outcome is not
// reported.
void SetClassesRootValue(const char* subKey, const char* value);

namespace shell {

// The open command of a program at `modulePath`: the path in double quotes, a blank, "%1" in quotes.
std::string OpenCommand(const std::string& modulePath);

// Registers both types for the running program.
void RegisterFileTypes();
// The same for a program at `modulePath` (layer form) and `hostProgram` (its host path).
void RegisterFileTypesFor(const std::string& modulePath, const std::string& hostProgram);

}  // namespace shell
