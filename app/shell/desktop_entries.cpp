/*
 * Builds the freedesktop entries for the program and keeps them in the user's data folder. The
 * writers take the folder from UserDataFolder and the escaped program path from
 * DesktopExecArgument, and give up before touching a file if either is empty. EntryText puts the
 * application entry together, and WriteReplacing stores it only when the content differs.
 */
#include "app/shell/desktop_entries.h"

#include <cstdlib>
#include <filesystem>

#include "platform/files/whole_file.h"

namespace shell {

namespace {

// Desktop files are read by everyone's file manager: 0644, as the desktop's own tools write them.
// An entry that already says the same is left alone, so that the desktop's caches stay current.
bool WriteReplacing(const std::string& path, const std::string& text)
{
    // The limit is one byte more than the text, so a longer file that merely begins with the same
    // text does not compare equal.
    if (platform::files::ReadWholeFile(path, text.size() + 1) == text)
        return true;
    return platform::files::ReplaceWholeFile(path, text, 0644);
}

// `exec` goes in as it stands, so the caller must already have escaped it.
std::string EntryText(const std::string& exec, const char* mimeTypes, bool hidden)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=OrvellaV2\n"
                       "Comment=Music library with SD memory cards\n"
                       "Icon=audio-x-generic\n"
                       "Terminal=false\n"
                       "Categories=AudioVideo;Audio;Player;\n";
    text += "Exec=" + exec + "\n";
    text += std::string("MimeType=") + mimeTypes + "\n";
    if (hidden)
        text += "NoDisplay=true\n";
    return text;
}

}  // namespace

std::string UserDataFolder()
{
    // Only an absolute path counts: a relative or empty XDG_DATA_HOME is passed over for HOME, and
    // a relative HOME gives no folder at all.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return data;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

// Works in two passes, and their order matters because the second must also double the backslashes
// that the first put in. The argument a$b becomes "a\$b" and then "a\\$b"; a single backslash ends
// up as four. An empty argument still yields a pair of quotes, so an empty result means refusal
// only.
std::string DesktopExecArgument(const std::string& argument)
{
    // Quoted argument: ", `, $ and \ take a backslash; then the value's own escape doubles every
    // backslash, and % is doubled so that it is no field code.
    std::string quoted = "\"";
    // Read as unsigned, so that the bytes of UTF-8 letters, 0x80 and above, are not negative and
    // taken for control characters.
    for (unsigned char c : argument) {
        if (c < 0x20 || c == 0x7F)
            return {};
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += static_cast<char>(c);
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

bool WriteFileTypeEntries(const std::string& hostProgram)
{
    const std::string data = UserDataFolder();
    const std::string program = DesktopExecArgument(hostProgram);
    if (data.empty() || program.empty())
        return false;
    const std::string mime = std::string(kSdiMimeType) + ";" + kAacxMimeType + ";";
    const std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + std::string(kSdiMimeType) + "\">\n"
        "    <comment>Orvella File</comment>\n"
        "    <glob pattern=\"*.sdi\"/>\n"
        "  </mime-type>\n"
        "  <mime-type type=\"" + std::string(kAacxMimeType) + "\">\n"
        "    <comment>Orvella File</comment>\n"
        "    <glob pattern=\"*.aacx\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // The " %f" is added after the escaping; inside the argument its % would be doubled and the
    // file name would not be filled in. If the MIME package cannot be written, the application
    // entry is not tried.
    return WriteReplacing(data + "/mime/packages/" + kMimePackageFile, package) &&
           WriteReplacing(data + "/applications/" + kDesktopEntryFile, EntryText(program + " %f", mime.c_str(), false));
}

bool WriteAudioCdHandler(const std::string& hostProgram)
{
    const std::string data = UserDataFolder();
    const std::string program = DesktopExecArgument(hostProgram);
    if (data.empty() || program.empty())
        return false;
    return WriteReplacing(data + "/applications/" + kAudioCdEntryFile,
                          EntryText(program, "x-content/audio-cdda;", true));
}

bool RemoveAudioCdHandler()
{
    const std::string data = UserDataFolder();
    if (data.empty())
        return false;
    std::error_code error;
    // Removing a file that is not there sets no error, so a repeated removal still returns true.
    std::filesystem::remove(data + "/applications/" + kAudioCdEntryFile, error);
    return !error;
}

}  // namespace shell
