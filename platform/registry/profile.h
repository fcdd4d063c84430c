// The application profile of the framework's application object: sections are sub-keys of
// HKEY_CURRENT_USER\Software\<registry key>\<application name>, integers REG_DWORD values and texts REG_SZ
// values. Until the registry key is set every read answers its default and every write fails.
#pragma once

#include <string>

#include "platform/types.h"

namespace platform::profile {

void SetRegistryKey(const char* registryKey, const char* appName);
// "Software\<registry key>\<application name>", or "" before SetRegistryKey.
std::string AppKeyPath();

UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
// A missing entry, or one that is not text, answers the default (null = "").
std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
BOOL WriteProfileInt(const char* section, const char* entry, int value);
// A null entry deletes the whole section, a null value deletes the entry.
BOOL WriteProfileString(const char* section, const char* entry, const char* value);

}  // namespace platform::profile
