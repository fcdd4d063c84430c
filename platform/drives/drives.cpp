/*
 * Keeps one process-wide table of 26 drive letters, each holding a shared volume or null. The
 * first lookup or mapping reads the settings file and then runs the registered finders, so kinds
 * and finders have to be registered before that to take part. One mutex, which is not recursive,
 * guards the table, so the file is read and factories and finders run with it released. The two
 * Win32 calls at the end are built on lookups of single letters.
 */
#include "platform/drives/drives.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/debug/debug.h"
#include "platform/files/directory_volume.h"

namespace platform::drives {
namespace {

struct DriveTable {
    std::mutex lock;
    std::array<std::shared_ptr<files::Volume>, 26> volumes;
    std::map<std::string, VolumeFactory> kinds;
    std::vector<HostDriveFinder> finders;
    bool loaded = false;
};

// Made on first use, so static initialisers in other files can register kinds in whatever order
// they run, and left allocated, so code that runs during exit still finds it.
DriveTable& Table() {
    static DriveTable* table = new DriveTable;
    return *table;
}

// 'd' and 'D' both give 3; anything but a letter gives -1, which callers test before indexing.
int Index(char letter) {
    const int c = std::toupper(static_cast<unsigned char>(letter));
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

UINT TypeFromWord(const std::string& word) {
    if (word == "removable") return DRIVE_REMOVABLE;
    if (word == "cdrom") return DRIVE_CDROM;
    if (word == "fixed") return DRIVE_FIXED;
    return DRIVE_UNKNOWN;
}

// Only a known type word is cut off: "removable /mnt/stick" gives the type and "/mnt/stick", while
// in "/srv/my music" the text before the space is no type word, so the whole string stays the
// path.
std::shared_ptr<files::Volume> MakeDirKind(const std::string& argument) {
    std::string rest = argument;
    UINT type = DRIVE_FIXED;
    const size_t space = rest.find(' ');
    if (space != std::string::npos && TypeFromWord(rest.substr(0, space)) != DRIVE_UNKNOWN) {
        type = TypeFromWord(rest.substr(0, space));
        rest = rest.substr(space + 1);
    }
    if (rest.empty() || rest[0] != '/') return nullptr;
    return files::MakeDirectoryVolume(rest, type);
}

void EnsureLoaded() {
    std::vector<HostDriveFinder> finders;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        if (Table().loaded) return;
        // Set before the reading, because a finder that calls MapDrive or FirstFreeLetter comes
        // back here and would otherwise start the load again without end.
        Table().loaded = true;
        finders = Table().finders;
    }
    LoadDriveTable(DefaultDriveTablePath());
    for (const HostDriveFinder& find : finders) find();
}

}  // namespace

void MapDrive(char letter, std::shared_ptr<files::Volume> volume) {
    const int index = Index(letter);
    if (index < 0) return;
    // Loading comes first: a file read after the assignment below could replace the mapping, and
    // loading under the guard would lock the mutex twice.
    EnsureLoaded();
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().volumes[static_cast<size_t>(index)] = std::move(volume);
}

void MapDirectoryDrive(char letter, const std::string& hostFolder, UINT driveType) {
    MapDrive(letter, files::MakeDirectoryVolume(hostFolder, driveType));
}

void UnmapDrive(char letter) { MapDrive(letter, nullptr); }

void ClearDrives() {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().loaded = true;
    for (auto& volume : Table().volumes) volume.reset();
}

// Kinds and finders stay registered, and the finders run again with the next load.
void test::ReadTableAgain() {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().loaded = false;
    for (auto& volume : Table().volumes) volume.reset();
}

std::shared_ptr<files::Volume> VolumeForDrive(char letter) {
    const int index = Index(letter);
    if (index < 0) return nullptr;
    EnsureLoaded();
    std::lock_guard<std::mutex> guard(Table().lock);
    return Table().volumes[static_cast<size_t>(index)];
}

void RegisterVolumeKind(const std::string& kind, VolumeFactory factory) {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().kinds[kind] = std::move(factory);
}

void RegisterHostDriveFinder(HostDriveFinder finder) {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().finders.push_back(std::move(finder));
}

// A `from` that is no letter gives index -1, so the loop does not run and the result is 0. The
// letter is not reserved; it stays free until the caller maps it.
char FirstFreeLetter(char from) {
    for (int index = Index(from); index >= 0 && index < 26; ++index) {
        const char letter = static_cast<char>('A' + index);
        if (!VolumeForDrive(letter)) return letter;
    }
    return 0;
}

// A later line for the same letter replaces an earlier one, while a skipped line leaves the
// earlier mapping in place.
bool LoadDriveTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        std::istringstream words(line);
        std::string drive, kind;
        if (!(words >> drive)) continue;
        std::string argument;
        // "E: dir removable /mnt/stick" gives drive "E:", kind "dir" and argument "removable
        // /mnt/stick". Missing words leave the kind or argument empty.
        std::getline(words >> kind >> std::ws, argument);
        const int index = drive.size() == 2 && drive[1] == ':' ? Index(drive[0]) : -1;
        VolumeFactory factory;
        {
            std::lock_guard<std::mutex> guard(Table().lock);
            auto it = Table().kinds.find(kind);
            if (it != Table().kinds.end()) factory = it->second;
        }
        // A registered "dir" kind goes before the built-in one.
        if (!factory && kind == "dir") factory = MakeDirKind;
        std::shared_ptr<files::Volume> volume = (index >= 0 && factory) ? factory(argument) : nullptr;
        if (!volume) {
            OutputDebugStringA(("drives.conf: line skipped: " + line + "\n").c_str());
            continue;
        }
        std::lock_guard<std::mutex> guard(Table().lock);
        Table().volumes[static_cast<size_t>(index)] = std::move(volume);
    }
    return true;
}

std::string DefaultDriveTablePath() {
    if (const char* explicitPath = std::getenv("ORVELLA_DRIVES"); explicitPath != nullptr && *explicitPath) {
        return explicitPath;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::string(config) + "/orvella/drives.conf";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/orvella/drives.conf";
}

}  // namespace platform::drives

using namespace platform::drives;

// Bit 0 is A:, so C: and E: alone give 0x14.
DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (int i = 0; i < 26; ++i) {
        if (VolumeForDrive(static_cast<char>('A' + i))) mask |= 1u << i;
    }
    return mask;
}

// With C: and E: the list is 8 bytes, "C:\" and "E:\" each with its NUL, and one more NUL ends it.
// Success returns 8; a buffer under 9 bytes gets nothing and the call returns 9.
DWORD GetLogicalDriveStringsA(DWORD length, LPSTR buffer) {
    std::string all;
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) != 0) {
            all += static_cast<char>('A' + i);
            all += ":\\";
            all += '\0';
        }
    }
    if (all.size() + 1 > length || buffer == nullptr) return static_cast<DWORD>(all.size() + 1);
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
}
