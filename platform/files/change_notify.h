// Change notifications on folders: a waitable handle that is signalled when something in the folder
// (or below it, for a subtree watch) changes in a way the filter names. Changes made through the layer's
// file calls are seen on every volume; on host folders, changes by other processes are seen through
// inotify.
#pragma once

#include <string>

#include "platform/files/volume.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

HANDLE FindFirstChangeNotificationA(LPCSTR path, BOOL watchSubtree, DWORD filter);
inline HANDLE FindFirstChangeNotification(LPCSTR path, BOOL watchSubtree, DWORD filter) {
    return FindFirstChangeNotificationA(path, watchSubtree, filter);
}
// Resets the handle so that the next change signals it again.
BOOL FindNextChangeNotification(HANDLE change);
BOOL FindCloseChangeNotification(HANDLE change);

namespace platform::files {

// Called by the file calls after they change `path` on `volume`; `kinds` are FILE_NOTIFY_CHANGE_* bits.
void NoteChange(const Volume& volume, const std::string& path, DWORD kinds);

}  // namespace platform::files
