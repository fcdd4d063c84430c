// Registry trees copied whole: the per-user tree of the CDDB control is seeded from its machine-wide
// backup when it is new and copied back at exit. Each function returns the first registry error, 0 when
// all went well. Values a filter refuses are left out of a copy; without a filter everything is copied,
// each value's type and bytes unchanged.
#pragma once

#include "platform/registry/registry.h"

using RegValueFilter = bool (*)(const char* valueName);  // true: copy the value

LONG DeleteAllRegValues(HKEY key);
LONG DeleteAllRegSubkeys(HKEY key);
// Copies the values of sourceRoot\subKey (null: sourceRoot itself) into target.
LONG CopyRegValues(HKEY sourceRoot, const char* subKey, HKEY target, RegValueFilter filter = nullptr);
// Copies every sub-key of source, with its class and values, below target.
LONG CopyRegTree(HKEY source, HKEY target, RegValueFilter filter = nullptr);
// Empties target, then copies source's values and sub-keys into it.
LONG ReplaceRegTree(HKEY source, HKEY target, RegValueFilter filter = nullptr);

namespace shell {

inline constexpr int kSyncAtExit = 0;
inline constexpr int kSyncAtStart = 1;
inline constexpr char kCddbUserTree[] = "Software\\CDDB";

// At start (1): HKEY_CURRENT_USER\subKey is created and, only when it is new, filled from the backup
// HKEY_LOCAL_MACHINE\Software\Tavo\OrvellaV2\RegBuckup\subKey. At exit (0): the backup is replaced by
// the per-user tree. Failures end the call silently. Credentials (values named as passwords, secrets or
// tokens) never travel between the user's tree and the machine-wide backup.
void SyncUserRegistryKey(int direction, const char* subKey);

// False for a value name that holds a credential.
bool IsShareableValue(const char* valueName);

}  // namespace shell
