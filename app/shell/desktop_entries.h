// The desktop's side of the file types and of the audio-CD AutoPlay: freedesktop entries under the
// user's data folder ($XDG_DATA_HOME, else ~/.local/share), never anywhere else. The file types are an
// application entry and a MIME package for ".sdi" and ".aacx"; the audio-CD handler is a second entry
// for "x-content/audio-cdda" that exists only while the program runs.
#pragma once

#include <string>

namespace shell {

inline constexpr char kDesktopEntryFile[] = "orvella.desktop";
inline constexpr char kAudioCdEntryFile[] = "orvella-audio-cd.desktop";
inline constexpr char kMimePackageFile[] = "orvella.xml";
inline constexpr char kSdiMimeType[] = "application/x-orvella-sdi";
inline constexpr char kAacxMimeType[] = "application/x-orvella-aacx";

// The user's data folder, or empty when neither variable names one.
std::string UserDataFolder();

// One argument of an Exec line in its quoted form, escaped for the desktop file's string value; empty
// for a text that no entry can carry (control characters).
std::string DesktopExecArgument(const std::string& argument);

// Write (atomically) or remove the entries for the program at `hostProgram`; false when the folder is
// unknown or a file cannot be written.
bool WriteFileTypeEntries(const std::string& hostProgram);
bool WriteAudioCdHandler(const std::string& hostProgram);
bool RemoveAudioCdHandler();

}  // namespace shell
