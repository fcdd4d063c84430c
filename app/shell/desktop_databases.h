// The desktop reads compiled forms of the program's entries, not the entries: the MIME database
// (mime/mime.cache) gives a file its type by its name, the desktop-entry cache
// (applications/mimeinfo.cache) the programs that open a type. The desktop's own tools rebuild both in
// the user's data folder once the program has written its entries.
#pragma once

namespace shell {

struct DesktopTool {
    const char* program;  // looked up along PATH
    const char* folder;   // its one argument: this folder of the user's data folder
    const char* cache;    // what it writes, and the folder of the entries it reads: a cache newer than
    const char* entries;  // that folder (a file written, renamed or removed in it) needs no rebuild
};
inline constexpr DesktopTool kDesktopTools[] = {
    {"update-mime-database", "mime", "mime/mime.cache", "mime/packages"},
    {"update-desktop-database", "applications", "applications/mimeinfo.cache", "applications"},
};

// How long a tool may run before it is ended.
inline constexpr int kDesktopToolLimitMs = 30000;

// Starts the tools that are installed and whose cache is older than its entries, detached and never through a shell, and returns at once: a
// thread of its own waits for them and ends one that outlasts its limit. Tools that are missing are
// said once a run on standard error. Nothing happens without a user's data folder.
void UpdateDesktopDatabases();

}  // namespace shell
