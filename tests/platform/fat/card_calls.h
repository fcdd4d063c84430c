// The file calls the tests make on a card drive, each answering the Win32 error (0 on success).
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace fat_test {

DWORD WriteCardFile(const std::string& path, const std::string& content, DWORD disposition = CREATE_ALWAYS);
DWORD AppendCardFile(const std::string& path, const std::string& content);
DWORD ReadCardFile(const std::string& path, std::string* content, DWORD chunk = 4096);
// The names FindFirstFile/FindNextFile give for a pattern, sorted; "." and ".." left out.
std::vector<std::string> FindNames(const std::string& pattern);
DWORD SendVolumeControl(char letter, DWORD code);

}  // namespace fat_test
