// The program's settings: one table of the profile's sections and keys with their types, and the
// defaults each reader gives (a key can have different defaults at different readers, so the default is
// part of the read, never of the key). The profile lives under the registry key set at start-up; the
// machine-wide values live under HKEY_LOCAL_MACHINE "Software\Tavo\OrvellaV2".
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace settings {

enum class ValueType { Int, Text };

struct ProfileKey {
    const char* section;
    const char* name;
    ValueType type;
};

// Section Settings.
inline constexpr ProfileKey kMediaPath{"Settings", "MediaPath", ValueType::Text};
inline constexpr ProfileKey kCdMediaPath{"Settings", "CDMediaPath", ValueType::Text};
inline constexpr ProfileKey kUseCddb{"Settings", "UseCDDB", ValueType::Int};
inline constexpr ProfileKey kUseProxy{"Settings", "UseProxy", ValueType::Int};
inline constexpr ProfileKey kProxy{"Settings", "Proxy", ValueType::Text};
inline constexpr ProfileKey kShowCddbError{"Settings", "ShowCDDBErr", ValueType::Int};
inline constexpr ProfileKey kCddbUserHandle{"Settings", "CDDBUserHandle", ValueType::Text};
inline constexpr ProfileKey kCddbUrl{"Settings", "CDDBURL", ValueType::Text};
inline constexpr ProfileKey kBrowsePath{"Settings", "BrowsePath", ValueType::Text};
inline constexpr ProfileKey kEmdUrl{"Settings", "EMD_URL", ValueType::Text};
inline constexpr ProfileKey kIntervalTime{"Settings", "IntervalTime", ValueType::Int};
inline constexpr ProfileKey kCheckBoxes{"Settings", "CheckBoxs", ValueType::Int};  // the name is spelled so
inline constexpr ProfileKey kProgramPath{"Settings", "Tavo_Program_Path", ValueType::Text};
// Section Player.
inline constexpr ProfileKey kLastCmdInfo{"Player", "LastCmdInfo", ValueType::Text};
inline constexpr ProfileKey kLastPlaylist{"Player", "LastPlaylistStr", ValueType::Text};
inline constexpr ProfileKey kLastTrackIndex{"Player", "LastTrackIndex", ValueType::Int};
inline constexpr ProfileKey kRepeatMode{"Player", "RepeatMode", ValueType::Int};
inline constexpr ProfileKey kWindowPos{"Player", "WindowPos", ValueType::Text};
inline constexpr ProfileKey kShowList{"Player", "ShowList", ValueType::Int};
inline constexpr ProfileKey kPlaylistPos{"Player", "PlaylistPos", ValueType::Text};
inline constexpr ProfileKey kTracklistPos{"Player", "TracklistPos", ValueType::Text};
// Section Edit.
inline constexpr ProfileKey kFileImportPath{"Edit", "FileImportPath", ValueType::Text};
// Section CDSettings: the saved AutoPlay values, and the CD settings of ripping and playback.
inline constexpr ProfileKey kAutoPlayShell{"CDSettings", "RegKey", ValueType::Text};
inline constexpr ProfileKey kAutoPlayCommand{"CDSettings", "RegKeyPro", ValueType::Text};
inline constexpr ProfileKey kReadFrame{"CDSettings", "ReadFrame", ValueType::Int};
inline constexpr ProfileKey kInterval{"CDSettings", "Interval", ValueType::Int};
inline constexpr ProfileKey kFrameSize{"CDSettings", "FrameSize", ValueType::Int};
inline constexpr ProfileKey kJitterCheck{"CDSettings", "JitterChk", ValueType::Int};
inline constexpr ProfileKey kRecordSpeed{"CDSettings", "RecSpeed", ValueType::Int};
inline constexpr ProfileKey kRipAuto{"CDSettings", "RipAuto", ValueType::Int};
inline constexpr ProfileKey kAnalogCheck{"CDSettings", "AnaChk", ValueType::Int};
inline constexpr ProfileKey kDriveName{"CDSettings", "DriveName", ValueType::Text};

inline constexpr const ProfileKey* kAllKeys[] = {
    &kMediaPath,     &kCdMediaPath,   &kUseCddb,         &kUseProxy,      &kProxy,         &kShowCddbError,
    &kCddbUrl,       &kBrowsePath,    &kEmdUrl,          &kIntervalTime,  &kCheckBoxes,    &kProgramPath,
    &kLastCmdInfo,   &kLastPlaylist,  &kLastTrackIndex,  &kRepeatMode,    &kWindowPos,     &kShowList,
    &kPlaylistPos,   &kTracklistPos,  &kFileImportPath,  &kAutoPlayShell, &kAutoPlayCommand, &kReadFrame,
    &kInterval,      &kFrameSize,     &kJitterCheck,     &kRecordSpeed,   &kRipAuto,       &kAnalogCheck,
    &kDriveName,     &kCddbUserHandle,
};

// The defaults, named by their readers.
namespace defaults {
inline constexpr char kMediaFolder[] = "C:\\Tavo_Data\\OrvellaV2";  // player window, settings dialog, folder watch
inline constexpr int kUseCddbAtStartUp = 999;                        // 999: never set
inline constexpr int kUseCddbInSettingsDialog = 1;                   // also the CDDB client
inline constexpr int kUseCddbInController = 0;
inline constexpr int kUseProxy = 9;
inline constexpr int kShowCddbError = 1;
inline constexpr UINT kCddbUrlString = 58895;  // defaults taken from the string library by id
inline constexpr UINT kBrowsePathString = 58818;
inline constexpr UINT kEmdUrlString = 58819;
inline constexpr int kIntervalTimeInController = 3;
inline constexpr int kIntervalTimeInSettingsDialog = 0;
inline constexpr int kCheckBoxes = 8;
inline constexpr int kRepeatMode = 0;
inline constexpr int kShowList = 1;
inline constexpr int kReadFrame = 20;
inline constexpr int kInterval = 0;
inline constexpr int kFrameSize = 2048;
inline constexpr int kJitterCheck = 0;
inline constexpr int kRecordSpeed = 0;
inline constexpr int kRipAuto = 0;
inline constexpr int kAnalogCheck = 0;
}  // namespace defaults

// Values of UseCDDB besides 0 (off) and 1 (on): the CDDB control could not be created while the use
// was off (8) or on (9).
inline constexpr int kCddbFailedWhileOff = 8;
inline constexpr int kCddbFailedWhileOn = 9;

// Bits of CheckBoxs.
inline constexpr int kOpenPlaylistAtStart = 1;  // open the playlist window without consulting ShowList
inline constexpr int kScrollTexts = 2;          // check box 1012
inline constexpr int kShowPictures = 4;         // check box 1013
inline constexpr int kConversionOption = 8;     // check box 1014
inline constexpr int kShowLyrics = 16;

// Reads and writes of one key. A read of a key that is missing, or stored with another type, answers
// the reader's default. Writing a null text deletes the entry. The key's type must match the call.
int ReadInt(const ProfileKey& key, int defaultValue);
std::string ReadText(const ProfileKey& key, const char* defaultValue = nullptr);
bool WriteInt(const ProfileKey& key, int value);
bool WriteText(const ProfileKey& key, const char* value);
bool DeleteEntry(const ProfileKey& key);

// The machine-wide settings key and the place of the per-user tree backups.
inline constexpr char kMachineKey[] = "Software\\Tavo\\OrvellaV2";
inline constexpr char kMachineSettingsKey[] = "Software\\Tavo\\OrvellaV2\\Settings";
inline constexpr char kBackupKeyPrefix[] = "Software\\Tavo\\OrvellaV2\\RegBuckup\\";  // spelled so

// The machine-wide first-run value of UseCDDB: nothing when the machine-wide settings key does not
// open; otherwise the first byte of the value (up to 4 bytes) as a signed number, 0 (off) when the
// value cannot be read.
std::optional<int> ReadMachineUseCddb();

}  // namespace settings
