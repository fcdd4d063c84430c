// The audio-CD AutoPlay points at the program while it runs: at start-up the play command and the
// default verb under HKEY_CLASSES_ROOT "AudioCD" are saved in the profile (CDSettings RegKeyPro and
// RegKey) and replaced, and the desktop gets an audio-CD handler entry; at shut-down both are put back.
// The saved values live in the profile until the restore, so a run that never reached its shut-down
// is mended by the next clean exit.
#pragma once

#include <string>

namespace shell {

inline constexpr char kAutoPlayCommandKey[] = "AudioCD\\shell\\play\\command";
inline constexpr char kAutoPlayShellKey[] = "AudioCD\\Shell";
inline constexpr char kDefaultProgramPath[] = "C:\\Program Files\\Tavo\\OrvellaV2\\orvella.exe";

// The command the AutoPlay is pointed at: profile Settings/Tavo_Program_Path, a backslash, the module
// name and ".exe"; the installation default when that profile value is empty.
std::string AutoPlayProgramPath(const std::string& moduleName);

void RedirectAudioCdAutoPlay();
void RestoreAudioCdAutoPlay();
// The same for a program of that module name and host path.
void RedirectAudioCdAutoPlayFor(const std::string& moduleName, const std::string& hostProgram);
void RestoreAudioCdAutoPlayFor(const std::string& moduleName);

}  // namespace shell
