/*
 * Small independent helpers for texts, file names and two standard dialogs. Those that walk a text
 * byte by byte test for code page 932 lead bytes, because a trail byte can have the same value as
 * an ASCII character. The folder browser works as a pair: BrowseForFolder passes the start folder
 * through the dialog's data field and BrowseFolderCallback selects it.
 */
#include "app/shell/text_utilities.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/registry/profile.h"
#include "platform/resources/resources.h"
#include "platform/shell/shell.h"
#include "platform/text/codepage.h"
#include "platform/user/user.h"

// The three figures are totals, cut down to a field only when printed. 3725000 ms gives s = 3725,
// m = 62, h = 1: mode 0 prints "25", mode 1 "62:05", mode 2 "01:02:05".
void FormatPlayTime(int milliseconds, CString& out, int mode)
{
    const int s = milliseconds / 1000;
    const int m = milliseconds / 60000;
    const int h = milliseconds / 3600000;
    if (mode == 0)
        out.Format("%02d", s % 100);
    else if (mode == 1)
        out.Format("%02d:%02d", m % 100, s % 60);
    else
        out.Format("%02d:%02d:%02d", h % 100, m % 60, s % 60);
}

// The result is built in a string of its own, so out and in may be the same object.
void EncodeWideName(CString& out, const CString& in)
{
    std::string coded;
    EncodeWideName(coded, in.Std());
    out = CString(coded);
}

void DecodeWideName(CString& out, const CString& in)
{
    std::string decoded;
    DecodeWideName(decoded, in.Std());
    out = CString(decoded);
}

int GetMbcsLength(const char* text)
{
    if (!text)
        return -1;
    // Counts UTF-16 units, so two ASCII letters and one double-byte character, four bytes, give 3.
    auto wide = platform::text::ToUtf16(text, 932);
    return wide ? static_cast<int>(wide->size()) : -1;
}

bool IsSingleByteText(const char* text)
{
    for (const char* p = text; p && *p; ++p)
        if (platform::text::IsCp932LeadByte(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

bool IsValidFileName(CString name)
{
    static constexpr char kRefused[] = "\\/:*?|~<>\"";
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        // Without this skip a character such as 0x835C would be refused, as its trail byte equals
        // a backslash.
        if (platform::text::IsCp932LeadByte(static_cast<unsigned char>(c))) {
            ++i;  // the trail byte is part of the character
            continue;
        }
        if (std::strchr(kRefused, c))
            return false;
    }
    return true;
}

bool IsPlaylistFileFree(CString name)
{
    const std::string folder = platform::profile::GetProfileString("Settings", "MediaPath", "");
    const std::string path = folder + "\\" + name.Std() + ".sdi";
    // A folder of that name counts as taken too, while a missing media folder makes the name free.
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

int ShowMessageById(HWND owner, UINT textId, UINT captionId, UINT type)
{
    CString text, caption;
    text.LoadString(textId);
    caption.LoadString(captionId);
    return MessageBoxA(owner, text, caption, type);
}

int BrowseFolderCallback(HWND chooser, UINT message, LPARAM, LPARAM data)
{
    // The start folder can be selected only once the dialog exists; TRUE says that data is a path
    // and not an item list.
    if (message == BFFM_INITIALIZED && data)
        SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

int BrowseForFolder(HWND owner, const char* startFolder, const char* title, char* outPath, unsigned outSize)
{
    char display[MAX_PATH] = {};
    BROWSEINFOA info{owner,
                     nullptr,
                     display,
                     title,
                     BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_RETURNFSANCESTORS,
                     BrowseFolderCallback,
                     reinterpret_cast<LPARAM>(startFolder),
                     0};
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return 2;
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(chosen, path);
    // The item list belongs to the caller and is released once the path has been taken from it.
    CoTaskMemFree(chosen);
    // The strict comparison leaves room for the terminator: a path of 10 characters needs an
    // outSize of 11.
    if (outPath && std::strlen(path) < outSize)
        std::strcpy(outPath, path);
    return 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view head)
{
    if (text.size() < head.size())
        return false;
    // Only text is lowered, so a head with a capital letter would never match.
    for (size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != head[i])
            return false;
    return true;
}
