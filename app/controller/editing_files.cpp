/*
 * Replaces a file through a new one written beside it, and checks names and paths held as code
 * page 932 bytes. FolderOf gives the folder for MakeFileBeside, and ReplaceKeepingCreation moves
 * the written file over its target. The byte loops step over double-byte characters whole, since a
 * trail byte can have the value of a backslash.
 */
#include "app/controller/editing_files.h"

#include <cstring>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/win32.h"

namespace editing_files {

std::string FolderOf(const std::string& path)
{
    size_t separator = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // In 0x83 0x5C the 0x5C is the second half of a character, not a separator. A lead byte at
        // the very end has no partner and is tested as itself.
        if (platform::text::IsCp932LeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/')
            separator = i;
    }
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string MakeFileBeside(const std::string& folder)
{
    std::vector<char> name(MAX_PATH + 1, '\0');
    // With 0 as the number the call picks a free name and creates the file, which the caller must
    // then move or delete.
    if (GetTempFileNameA(folder.c_str(), "orv", 0, name.data()) == 0)
        return {};
    return name.data();
}

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (platform::text::IsCp932LeadByte(c)) {
            if (i + 1 >= name.size())
                return false;
            ++i;
            continue;
        }
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    }
    return true;
}

bool SamePath(const std::string& a, const std::string& b)
{
    // Folding case and separators keeps the length, so paths of different lengths differ. Only
    // text is compared: "C:/a.txt" equals "c:\A.TXT", but a relative path does not equal its full
    // form.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (platform::text::IsCp932LeadByte(x)) {
            if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (x == '/')
            x = '\\';
        if (y == '/')
            y = '\\';
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool ReadCreationTime(const std::string& path, FILETIME* created)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool read = GetFileTime(file, created, nullptr, nullptr) != FALSE;
    CloseHandle(file);
    return read;
}

void SetCreationTime(const std::string& path, const FILETIME& created)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFileTime(file, &created, nullptr, nullptr);
        CloseHandle(file);
    }
}

bool ReplaceKeepingCreation(const std::string& written, const std::string& target)
{
    FILETIME created{};
    // Read before the move: afterwards the target's name belongs to the new file, with a creation
    // time of its own.
    const bool haveCreated = ReadCreationTime(target, &created);
    if (!MoveFileExA(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(written.c_str());
        return false;
    }
    if (haveCreated)
        SetCreationTime(target, created);
    return true;
}

}  // namespace editing_files
