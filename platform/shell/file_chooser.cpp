// The file chooser: a modal dialog with the folder it shows, a list of its folders and of the files
// that match the chosen type, the file name and the type. Double-clicking a folder (or typing its
// name) opens it, ".." goes up; a file typed or picked is checked (it must exist when opening with
// OFN_FILEMUSTEXIST; overwriting asks with OFN_OVERWRITEPROMPT) and stored as a full path.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <strings.h>

#include "platform/controls/controls.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/files/files.h"
#include "platform/files/name_match.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/shell/folder_dialog.h"
#include "platform/shell/shell.h"
#include "platform/text/codepage.h"
#include "platform/user/builtin_class.h"
#include "platform/user/user.h"

using namespace platform::dialogs;

namespace {

// Code page 932 bytes. A byte that is also a hex digit, such as 0x43 ('C'), is escaped too,
// because \x83C would be read as one longer escape; J or t can stand as plain letters.
constexpr char kOpenTitle[] = "\x8aJ\x82\xad";  // "開く"
constexpr char kSaveTitle[] = "\x96\xbc\x91O\x82\xf0\x95t\x82\xaf\x82\xc4\x95\xdb\x91\xb6";  // "名前を付けて保存"
constexpr char kFolderLabel[] = "\x83t\x83@\x83\x43\x83\x8b\x82\xcc\x8f\xea\x8f\x8a:";  // "ファイルの場所:"
constexpr char kNameLabel[] = "\x83t\x83@\x83\x43\x83\x8b\x96\xbc(&N):";  // "ファイル名(&N):"
constexpr char kTypeLabel[] = "\x83t\x83@\x83\x43\x83\x8b\x82\xcc\x8e\xed\x97\xde(&T):";  // "ファイルの種類(&T):"
constexpr char kOpenButton[] = "\x8aJ\x82\xad(&O)";  // "開く(&O)"
constexpr char kSaveButton[] = "\x95\xdb\x91\xb6(&S)";  // "保存(&S)"
constexpr char kCancelButton[] = "\x83L\x83\x83\x83\x93\x83Z\x83\x8b";  // "キャンセル"
// Starts with a line break because Accept puts the file name straight in front of it;
// kFolderNotFound and kOverwrite are likewise the tail of a message that begins with a path.
constexpr char kNotFound[] = "\x0a\x83t\x83@\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42\x0a\x83t\x83@\x83\x43\x83\x8b\x96\xbc\x82\xf0\x8am\x94\x46\x82\xb5\x82\xc4\x8d\xc4\x8e\xc0\x8ds\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";  // "\nファイルが見つかりません。\nファイル名を確認して再実行してください。"
constexpr char kFolderNotFound[] = "\x0a\x83t\x83H\x83\x8b\x83_\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";  // "\nフォルダが見つかりません。"
constexpr char kOverwrite[] = " \x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7\x81\x42\x0a\x8f\xe3\x8f\x91\x82\xab\x82\xb5\x82\xdc\x82\xb7\x82\xa9?";  // " は既に存在します。\n上書きしますか?"

constexpr char kFolderNameLabel[] = "\x83\x74\x83\x48\x83\x8b\x83\x5f\x96\xbc(&N):";  // "フォルダ名(&N):"
constexpr char kBrowseTitle[] = "\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc\x8e\x51\x8f\xc6";  // "フォルダの参照"

// Both templates use the same ids for the shown folder, the list and the name box, which lets one
// dialog procedure serve both dialogs. The folder dialog has no kTypeId control.
constexpr int kFolderId = 1088, kListId = 1120, kNameId = 1152, kTypeId = 1136, kTitleId = 1089;
// In pixels. Painting, hit testing and the count of visible rows in ListProc all divide or
// multiply by it, so they stay in step.
constexpr int kRowHeight = 16;
constexpr char kListClass[] = "OrvellaFileList";

// Kept per thread. RunChooser clears it on entry, so after a plain cancel CommDlgExtendedError
// returns 0; the folder dialog leaves it alone.
thread_local DWORD t_lastError = 0;
// The state below is never destroyed: a process that did not use it pages in no destructors at exit.
std::mutex g_fileChooserLock;
// Answers queued for coming file choosers, taken from the front, one for each RunChooser that gets
// past its size check. An empty optional stands for a cancelled dialog. Guarded by
// g_fileChooserLock.
auto& g_choices = *new std::deque<std::optional<std::string>>;
// The folder the latest file chooser started in, not the one the user ended in. Guarded by the
// same lock.
auto& g_lastFolder = *new std::string;

// Built with positional braces, as in Entry{name, true}, so the order of the fields matters.
struct Entry {
    std::string name;  // code page 932
    bool folder = false;
    bool place = false;  // a drive's root, the home folder or the host's root: `name` is its full path
};

struct Filter {
    std::string description;
    // Can be empty, for a pattern text such as ";"; that type then lists folders and places but no
    // files.
    std::vector<std::string> patterns;
};

// The state of one dialog run. It lives on the stack of RunChooser or RunFolderDialog, while the
// dialog and its list window keep plain pointers to it; this works because the dialog is modal and
// ends before the function returns.
struct Chooser {
    // Null when `folders` is set, so code shared by both dialogs must test `folders` before it
    // touches this.
    OPENFILENAMEA* ofn = nullptr;
    const platform::shell::FolderDialog* folders = nullptr;  // choosing a folder: folders listed only
    bool save = false;
    std::string folder;  // "C:\music", a root "C:\", or a host folder "\home\me" (the host's root "\")
    std::vector<Filter> filters;
    // Counts from 0, while nFilterIndex in the caller's record counts from 1.
    size_t filter = 0;
    std::string typedPattern;  // a wildcard typed in the name box replaces the type's patterns
    std::vector<Entry> entries;
    // An index into `entries`, or -1 for none. List resets it, since a rebuilt list makes old
    // indices meaningless.
    int selected = -1;
    // The index of the entry drawn in the first row.
    int top = 0;
};

// Reads pairs of zero-terminated texts, closed by an empty one. "Music\0*.mid;*.wav\0\0" gives one
// filter: the description takes 6 bytes, the patterns 12, and the next byte is the closing zero.
std::vector<Filter> ParseFilters(LPCSTR filter)
{
    std::vector<Filter> out;
    while (filter && *filter) {
        Filter f;
        f.description = filter;
        filter += f.description.size() + 1;
        // A description with nothing after it gets "*.*". The pointer then stays on the closing
        // zero, because stepping over it would read past the caller's text.
        std::string patterns = *filter ? filter : "*.*";
        if (*filter)
            filter += patterns.size() + 1;
        for (size_t start = 0; start <= patterns.size();) {
            // Without a further ';' the end becomes the text's length, so the last pattern is
            // taken and `start` passes the size, which ends the loop. Empty pieces, as in
            // "*.mid;;*.wav", are dropped.
            const size_t end = std::min(patterns.find(';', start), patterns.size());
            if (end > start)
                f.patterns.push_back(patterns.substr(start, end - start));
            start = end + 1;
        }
        out.push_back(f);
    }
    // A null or empty filter still yields one entry, so indexing `filters` with `filter` is valid
    // in the file chooser.
    if (out.empty())
        out.push_back(Filter{"*.*", {"*.*"}});
    return out;
}

// The length of a path's root: "X:\" 3, "X:" 2, a host path's "\" 1, a relative path 0.
size_t RootLength(const std::string& path)
{
    // The ':' test works on bytes: 0x3A is below the range of code page 932 trail bytes, so it
    // cannot be half of a character.
    if (path.size() >= 2 && path[1] == ':')
        return path.size() >= 3 && (path[2] == '\\' || path[2] == '/') ? 3 : 2;
    return !path.empty() && (path[0] == '\\' || path[0] == '/') ? 1 : 0;
}

bool IsRoot(const std::string& folder)
{
    const size_t root = RootLength(folder);
    // True for "C:\", "C:" and "\"; false for an empty or relative path, whose root length is 0.
    return root > 0 && folder.size() <= root;
}

// A folder as shown and kept: without a separator at its end, unless it is a root.
std::string Trimmed(std::string folder)
{
    // "C:\music\" loses its last character, while "C:\" (3 characters, root 3) and "\" (1
    // character) are not longer than the limit and stay whole.
    if (folder.size() > std::max<size_t>(RootLength(folder), 1) && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

std::string Join(const std::string& folder, const std::string& name)
{
    // A root already ends in its separator: "C:\" and "a.mid" give "C:\a.mid", while "C:\music"
    // gets one added. An empty folder leaves the name relative.
    if (folder.empty() || folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

// The folder part of a path (code page 932: a 0x5C trail byte is no separator); "" when it has none.
size_t LastSeparator(const std::string& path)
{
    // The result is an index, with npos for a path without a separator; callers must test for npos
    // before they cut.
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // Both bytes of a double-byte character are stepped over. In the bytes 43 3A 5C 95 5C the
        // last 5C belongs to the character begun by 95, so the answer is 2, not 4.
        if (platform::text::IsCp932LeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/')
            last = i;
    }
    return last;
}

// The path before the separator at `cut`, or the path's root when the separator is part of it.
std::string FolderBefore(const std::string& path, size_t cut)
{
    const size_t root = RootLength(path);
    // "C:\music\a.mid" with cut 8 gives "C:\music". "C:\a.mid" has cut 2, inside the root of
    // length 3, so "C:\" comes back with its separator; "C:" alone would not name the root folder.
    return cut < root ? path.substr(0, root) : path.substr(0, cut);
}

std::string Parent(const std::string& folder)
{
    // A root is its own parent, so going up from there stays put; so does a relative name without
    // a separator.
    if (IsRoot(folder))
        return folder;
    const size_t cut = LastSeparator(folder);
    if (cut == std::string::npos)
        return folder;
    return FolderBefore(folder, cut);
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The invalid value has all bits set, so without the first test a missing path would pass as a
    // folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path)
{
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A path from the root in the layer's form for host paths, "\home\me" ('/' is never part of a
// double-byte character, so the bytes can be replaced).
std::string HostForm(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Turns what was typed into a path: a drive path stands as it is, a leading separator means a
// root, ".." means the parent, and other names are taken inside the shown folder.
std::string Resolve(const Chooser& c, const std::string& typed)
{
    // "D:" becomes "D:\", so that it opens the drive's root.
    if (typed.size() >= 2 && typed[1] == ':')
        return typed.size() == 2 ? typed + "\\" : typed;
    if (RootLength(typed) == 1) {
        // From the root: on the shown folder's drive where that drive has it, else on the host ("/home/me").
        const std::string onHost = HostForm(typed);
        // The shown folder has no drive letter, so there is no drive to try first.
        if (RootLength(c.folder) < 2)
            return onHost;
        const std::string onDrive = c.folder.substr(0, 2) + typed;
        const size_t cut = LastSeparator(onHost);
        // The host also counts as having the path when its folder exists, which covers a new file
        // to be saved. A cut of 0 is left out: the folder would be the host's root, and names like
        // "\new.mid" would then count as the host's.
        const bool hostHasIt = Exists(onHost) || (cut != 0 && IsFolder(FolderBefore(onHost, cut)));
        // The drive wins when it has the path or when the host does not. With "C:\music" shown,
        // "/home/me/new.mid" goes to "\home\me\new.mid" if that host folder exists and the drive
        // has no such file.
        return Exists(onDrive) || !hostHasIt ? onDrive : onHost;
    }
    if (typed == "..")
        return Parent(c.folder);
    return Join(c.folder, typed);
}

// Rebuilds the entries in a fixed order: "..", folders, files, then places. References into the
// old entries are dead afterwards, and the window is not redrawn; ShowFolder does that.
void List(Chooser& c)
{
    c.entries.clear();
    if (!IsRoot(c.folder))
        c.entries.push_back(Entry{"..", true});
    std::vector<Entry> folders, files;
    // A typed wildcard comes before the chosen type. The folder dialog has no filters and gets an
    // empty list, which it does not use.
    const std::vector<std::string> patterns = !c.typedPattern.empty() ? std::vector<std::string>{c.typedPattern}
                                              : c.filters.empty()     ? std::vector<std::string>{}
                                                                      : c.filters[c.filter].patterns;
    WIN32_FIND_DATAA found;
    // Asks for everything and filters below, because folders must show whatever the pattern is and
    // a type can have several patterns.
    HANDLE find = FindFirstFileA(Join(c.folder, "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back(Entry{name, true});
                continue;
            }
            if (c.folders)
                continue;
            // Name and pattern are both converted before they are compared, so they are in the
            // same encoding; if a conversion fails, the raw bytes are used.
            const std::string utf8 = platform::text::Cp932ToUtf8(name).value_or(name);
            for (const std::string& pattern : patterns)
                if (platform::files::MatchWildcard(platform::text::Cp932ToUtf8(pattern).value_or(pattern), utf8)) {
                    files.push_back(Entry{name, false});
                    // A file that fits two patterns of a type is listed once.
                    break;
                }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    const auto byName = [](const Entry& a, const Entry& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    c.entries.insert(c.entries.end(), folders.begin(), folders.end());
    c.entries.insert(c.entries.end(), files.begin(), files.end());
    // Then the places to go elsewhere: the drives of the table, the home folder and the host's root.
    const DWORD drives = GetLogicalDrives();
    // Bit 0 is drive A, so a set bit 2 adds "C:\".
    for (int i = 0; i < 26; ++i)
        if (drives & (1u << i))
            c.entries.push_back(Entry{std::string(1, static_cast<char>('A' + i)) + ":\\", true, true});
    char home[MAX_PATH] = {};
    // A home folder that is itself a root is left out, so the host's root added next does not
    // appear twice.
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, home)) && !IsRoot(home))
        c.entries.push_back(Entry{home, true, true});
    c.entries.push_back(Entry{"\\", true, true});
    c.selected = -1;
    c.top = 0;
}

// Writes the chosen path into the caller's record; false (with the error set) when it does not fit.
bool Store(OPENFILENAMEA* ofn, const std::string& path, size_t filter)
{
    // The extra byte is for the terminating zero.
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // When the path does not fit, the first two bytes of the buffer carry the size needed,
            // capped at 65535 to fit a WORD; a buffer under two bytes is left untouched.
            const auto needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        t_lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const size_t cut = LastSeparator(path);
    const size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    const size_t dot = path.rfind('.');
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    // For "C:\music\a.mid" the name starts at 9 and the extension at 11. A dot in a folder name
    // does not count; without one in the file name, the offset points at the terminating zero.
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameStart ? dot + 1 : path.size());
    ofn->nFilterIndex = static_cast<DWORD>(filter + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::string name = path.substr(nameStart);
        // A title longer than the caller's buffer is cut short without an error, with one byte
        // kept for the zero.
        const size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, name.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return true;
}

// `chosen` means the path is filled in; `stay` means the input was used up by the chooser itself;
// `refused` means a message ended the attempt. Both callers treat the last two alike.
enum class Outcome { chosen, stay, refused };

void Open(Chooser& c, HWND dialog, const std::string& folder)
{
    // Copied before List runs: `folder` may refer to the name of an entry, which List destroys.
    c.folder = Trimmed(folder);
    c.typedPattern.clear();
    List(c);
    // The old name is cleared so that it is not applied to the new folder. `dialog` is null for a
    // queued answer. The caller redraws with ShowFolder.
    if (dialog)
        SetDlgItemTextA(dialog, kNameId, "");
}

// What a name typed (or picked) does: open a folder, set a pattern, or choose a file.
Outcome Accept(Chooser& c, HWND dialog, std::string typed, std::string& path)
{
    while (!typed.empty() && typed.back() == ' ')
        typed.pop_back();
    if (typed.empty())
        return Outcome::stay;
    // "*.mid" becomes the pattern for the list; a wildcard behind a folder, as in "sub\*.mid", is
    // handled as a path.
    if (typed.find_first_of("*?") != std::string::npos && LastSeparator(typed) == std::string::npos) {
        c.typedPattern = typed;
        List(c);
        return Outcome::stay;
    }
    std::string candidate = Resolve(c, typed);
    // Comes before the file checks, so the name of an existing folder opens it and is not returned
    // as a file.
    if (IsFolder(candidate)) {
        Open(c, dialog, candidate);
        return Outcome::stay;
    }
    // The folder dialog leaves here at the latest, before the first use of `ofn`, which is null
    // for it.
    if (c.folders) {
        MessageBoxA(dialog, (candidate + kFolderNotFound).c_str(), kBrowseTitle, MB_OK | MB_ICONWARNING);
        return Outcome::refused;
    }
    const size_t cut = LastSeparator(candidate);
    std::string name = candidate.substr(cut == std::string::npos ? 0 : cut + 1);
    // With the default extension "mid", "song" becomes "song.mid" while "song.txt" is kept. This
    // precedes the checks, so they test the name that is returned. Appending at the end leaves
    // `cut` valid.
    if (name.find('.') == std::string::npos && c.ofn->lpstrDefExt && *c.ofn->lpstrDefExt) {
        candidate += std::string(".") + c.ofn->lpstrDefExt;
        name += std::string(".") + c.ofn->lpstrDefExt;
    }
    const std::string title = c.ofn->lpstrTitle ? c.ofn->lpstrTitle : (c.save ? kSaveTitle : kOpenTitle);
    const std::string parent = cut == std::string::npos ? c.folder : FolderBefore(candidate, cut);
    // OFN_NOVALIDATE skips the folder check, the existence check and the overwrite question
    // together.
    if (!(c.ofn->Flags & OFN_NOVALIDATE)) {
        // Requiring the file implies requiring its folder, and testing the folder first gives the
        // more exact message.
        if ((c.ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(parent)) {
            MessageBoxA(dialog, (parent + kFolderNotFound).c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
            return Outcome::refused;
        }
        if (!c.save && (c.ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(candidate)) {
            MessageBoxA(dialog, (name + kNotFound).c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
            return Outcome::refused;
        }
        if (c.save && (c.ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(candidate) &&
            MessageBoxA(dialog, (candidate + kOverwrite).c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
            return Outcome::refused;
    }
    path = candidate;
    return Outcome::chosen;
}

Chooser* ChooserOf(HWND hwnd)
{
    // Null until WM_INITDIALOG has stored the pointer in the list window, so ListProc tests it
    // before use.
    return reinterpret_cast<Chooser*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// The list of entries: one row each, folders in brackets; a click selects, a double click opens.
LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Chooser* c = ChooserOf(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    // Whole rows: a height of 196 gives 12, with 4 pixels left over. The minimum of 1 keeps the
    // scrolling sums meaningful in a very low window.
    const int rows = std::max(1, static_cast<int>(client.bottom / kRowHeight));
    // Clamps the index, so the key handlers can pass values out of range, then scrolls just far
    // enough to show it: index 15 with 12 rows sets `top` to 4. The selection is stored before
    // Notify because the dialog reads it from the Chooser.
    auto select = [&](int index, WORD code) {
        if (!c || c->entries.empty())
            return;
        index = std::clamp(index, 0, static_cast<int>(c->entries.size()) - 1);
        c->selected = index;
        if (index < c->top)
            c->top = index;
        if (index >= c->top + rows)
            c->top = index - rows + 1;
        InvalidateRect(hwnd, nullptr, TRUE);
        platform::controls::Notify(hwnd, code);
    };
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        // One row more than fits is drawn, to fill the partly visible strip at the bottom.
        for (int i = c ? c->top : 0; c && i < static_cast<int>(c->entries.size()) && (i - c->top) < rows + 1; ++i) {
            RECT row{2, (i - c->top) * kRowHeight, client.right - 2, (i - c->top + 1) * kRowHeight};
            const bool on = i == c->selected;
            if (on)
                FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            const Entry& e = c->entries[static_cast<size_t>(i)];
            // The brackets exist in the drawing alone; the stored name stays usable as a path.
            const std::string shown = e.folder ? "[" + e.name + "]" : e.name;
            RECT text = row;
            text.left += 4;
            DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (GetFocus() == hwnd && c && c->selected >= c->top) {
            RECT focus{2, (c->selected - c->top) * kRowHeight, client.right - 2, (c->selected - c->top + 1) * kRowHeight};
            DrawFocusRect(dc, &focus);
        }
        FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
        SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Painting fills the whole client area itself, so a separate erase would just add flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        const int y = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam)));
        // With `top` 3, a click at y 40 hits entry 3 + 40 / 16 = 5. A click below the last entry
        // is ignored, not moved to the last one.
        const int index = (c ? c->top : 0) + y / kRowHeight;
        if (c && index < static_cast<int>(c->entries.size()))
            select(index, message == WM_LBUTTONDBLCLK ? 2 /* LBN_DBLCLK */ : 1 /* LBN_SELCHANGE */);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (c && !c->entries.empty()) {
            // Three rows for each message, up for a positive delta. The selection stays where it
            // is and may scroll out of view.
            const int step = static_cast<SHORT>(HIWORD(wParam)) > 0 ? -3 : 3;
            c->top = std::clamp(c->top + step, 0, std::max(0, static_cast<int>(c->entries.size()) - rows));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYDOWN:
        if (!c)
            return 0;
        switch (wParam) {
        // With nothing selected (-1), both Up and Down arrive at the first entry through the
        // clamp.
        case VK_UP: select(c->selected - 1, 1); break;
        case VK_DOWN: select(c->selected + 1, 1); break;
        case VK_PRIOR: select(c->selected - rows, 1); break;
        case VK_NEXT: select(c->selected + rows, 1); break;
        case VK_HOME: select(0, 1); break;
        case VK_END: select(static_cast<int>(c->entries.size()) - 1, 1); break;
        default: break;
        }
        return 0;
    case WM_GETDLGCODE:
        // Keeps the arrow keys for the list; otherwise the dialog would use them to move between
        // controls.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_fileListClass{[] {
    WNDCLASSA c{};
    // Without this style the window gets no WM_LBUTTONDBLCLK, and a double click would merely
    // select.
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = ListProc;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = kListClass;
    RegisterClassA(&c);
}};

// Shows the state as it stands; List must have run first if the folder or the pattern changed.
void ShowFolder(HWND dialog, Chooser& c)
{
    SetDlgItemTextA(dialog, kFolderId, c.folder.c_str());
    InvalidateRect(GetDlgItem(dialog, kListId), nullptr, TRUE);
}

// Serves both the file and the folder dialog; `folders` in the Chooser tells which. The state
// pointer is null until WM_INITDIALOG.
INT_PTR FileChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* c = reinterpret_cast<Chooser*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before the `initialised` callback below, which may send BFFM_SETSELECTIONA back
        // to this dialog and needs the state in place.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        c = reinterpret_cast<Chooser*>(lParam);
        SetWindowLongPtrA(GetDlgItem(dialog, kListId), GWLP_USERDATA, lParam);
        if (c->folders) {
            ShowFolder(dialog, *c);
            if (c->folders->initialised)
                c->folders->initialised(dialog);
            SetFocus(GetDlgItem(dialog, kNameId));
            // FALSE because the focus has been set here; TRUE would let the dialog manager move it
            // to the default control.
            return FALSE;
        }
        HWND types = GetDlgItem(dialog, kTypeId);
        for (const Filter& f : c->filters)
            SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
        SendMessageA(types, CB_SETCURSEL, c->filter, 0);
        const std::string initial = c->ofn->lpstrFile ? c->ofn->lpstrFile : "";
        const size_t cut = LastSeparator(initial);
        // The name box gets the file name alone; RunChooser has already used the folder part as
        // the start folder.
        SetDlgItemTextA(dialog, kNameId, initial.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
        ShowFolder(dialog, *c);
        SetFocus(GetDlgItem(dialog, kNameId));
        return FALSE;
    }
    case BFFM_SETSELECTIONA:
        // The folder chooser's caller selects the folder to start in.
        if (c && c->folders && lParam) {
            c->folder = Trimmed(reinterpret_cast<LPCSTR>(lParam));
            if (c->folders->selected)
                c->folders->selected(reinterpret_cast<LPCSTR>(lParam));
            List(*c);
            ShowFolder(dialog, *c);
        }
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        if (id == kTypeId && code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageA(GetDlgItem(dialog, kTypeId), CB_GETCURSEL, 0, 0);
            // The index is negative when nothing is selected.
            if (index >= 0 && static_cast<size_t>(index) < c->filters.size()) {
                c->filter = static_cast<size_t>(index);
                // Picking a type ends a typed wildcard, which would otherwise keep hiding the
                // type's patterns.
                c->typedPattern.clear();
                List(*c);
                ShowFolder(dialog, *c);
            }
            return TRUE;
        }
        if (id == kListId && c->selected >= 0) {
            const Entry& e = c->entries[static_cast<size_t>(c->selected)];
            // A selected folder leaves the name box as it is, so a file name typed earlier
            // survives browsing.
            if (!e.folder)
                SetDlgItemTextA(dialog, kNameId, e.name.c_str());
            // Posted, so the list finishes its mouse message before the entries are rebuilt. The
            // click gave the list the focus, which makes the IDOK branch take the selected entry.
            if (code == 2)  // double click: open the folder, or choose the file
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return TRUE;
        }
        if (id == IDOK) {
            char typed[MAX_PATH * 2] = {};
            GetDlgItemTextA(dialog, kNameId, typed, sizeof typed);
            std::string text = typed;
            // With the focus on the list, the selected entry counts and the text in the name box
            // is ignored.
            if (GetFocus() == GetDlgItem(dialog, kListId) && c->selected >= 0) {
                const Entry& e = c->entries[static_cast<size_t>(c->selected)];
                // Opened directly, since Resolve would misread the host's root: with "C:\music"
                // shown, "\" would be tried on the drive first and lead to "C:\".
                if (e.place) {
                    Open(*c, dialog, e.name);
                    ShowFolder(dialog, *c);
                    return TRUE;
                }
                text = e.name;
            }
            // In the folder dialog, OK with a blank name accepts the folder shown; a name opens
            // that folder first and the dialog stays up.
            if (c->folders && text.find_first_not_of(' ') == std::string::npos) {
                EndDialog(dialog, IDOK);  // the folder shown
                return TRUE;
            }
            std::string path;
            const Outcome outcome = Accept(*c, dialog, text, path);
            if (outcome == Outcome::chosen && Store(c->ofn, path, c->filter)) {
                EndDialog(dialog, IDOK);
            } else if (outcome == Outcome::chosen) {
                // Closes the dialog with a result other than IDOK, so RunChooser returns FALSE,
                // while Store has set the error that tells this from a cancel.
                EndDialog(dialog, IDABORT);  // the caller's buffer is too small
            } else {
                ShowFolder(dialog, *c);
                SetFocus(GetDlgItem(dialog, kNameId));
            }
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// Needs `ofn`, so it is for the file chooser alone. Sizes are in pixels.
DialogTemplate MakeTemplate(const Chooser& c)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.pixels = true;
    t.cx = 440;
    t.cy = 330;
    t.title = c.ofn->lpstrTitle ? c.ofn->lpstrTitle : (c.save ? kSaveTitle : kOpenTitle);
    // The order matters for the keyboard: Tab follows it, and the shortcut of a label such as (&N)
    // moves to the control after it.
    t.items = {
        {"Static", kFolderLabel, -1, SS_LEFT, 0, 10, 12, 100, 16},
        {"Static", "", kFolderId, SS_LEFT | SS_SUNKEN, 0, 112, 10, 318, 20},
        {kListClass, "", kListId, WS_TABSTOP, 0, 10, 38, 420, 196},
        {"Static", kNameLabel, -1, SS_LEFT, 0, 10, 248, 100, 16},
        {"Edit", "", kNameId, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 112, 244, 220, 22},
        {"Static", kTypeLabel, -1, SS_LEFT, 0, 10, 282, 100, 16},
        {"ComboBox", "", kTypeId, WS_TABSTOP | CBS_DROPDOWNLIST, 0, 112, 278, 220, 120},
        {"Button", c.save ? kSaveButton : kOpenButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 345, 244, 85, 24},
        {"Button", kCancelButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 345, 278, 85, 24},
    };
    return t;
}

// Has no type box, and uses the ids that the shared dialog procedure expects.
DialogTemplate MakeFolderTemplate(const platform::shell::FolderDialog& request)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.pixels = true;
    t.cx = 360;
    t.cy = 330;
    t.title = kBrowseTitle;
    t.items = {
        {"Static", request.title, kTitleId, SS_LEFT | SS_NOPREFIX, 0, 10, 10, 340, 32},
        {"Static", "", kFolderId, SS_LEFT | SS_SUNKEN | SS_NOPREFIX, 0, 10, 46, 340, 20},
        {kListClass, "", kListId, WS_TABSTOP, 0, 10, 72, 340, 160},
        {"Static", kFolderNameLabel, -1, SS_LEFT, 0, 10, 248, 100, 16},
        {"Edit", "", kNameId, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 112, 244, 238, 22},
        {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 170, 290, 85, 24},
        {"Button", kCancelButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 265, 290, 85, 24},
    };
    return t;
}

BOOL RunChooser(OPENFILENAMEA* ofn, bool save)
{
    t_lastError = 0;
    // A record up to 12 bytes shorter than the full structure is accepted; anything smaller fails
    // before its other fields are read.
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA) - 12) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    Chooser c;
    c.ofn = ofn;
    c.save = save;
    c.filters = ParseFilters(ofn->lpstrFilter);
    // From counting by 1 to counting by 0: 2 selects the second type; 0 or a number past the last
    // type selects the first.
    c.filter = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= c.filters.size() ? ofn->nFilterIndex - 1 : 0;
    // The start folder: the initial file's own folder, else the initial folder, else the current one.
    const std::string initial = ofn->lpstrFile ? ofn->lpstrFile : "";
    const size_t cut = LastSeparator(initial);
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    // An initial file that is a bare name, or whose folder does not exist, has no say in the start
    // folder.
    if (cut != std::string::npos && IsFolder(FolderBefore(initial, cut)))
        c.folder = FolderBefore(initial, cut);
    else if (ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir))
        c.folder = ofn->lpstrInitialDir;
    else
        c.folder = current;
    c.folder = Trimmed(c.folder);
    // The outer optional tells whether an answer was queued, the inner one whether that answer is
    // a path or a cancel.
    std::optional<std::optional<std::string>> scripted;
    {
        // The lock covers just the shared state and is released before Accept, which may wait in a
        // message box.
        std::lock_guard<std::mutex> guard(g_fileChooserLock);
        g_lastFolder = c.folder;
        if (!g_choices.empty()) {
            scripted = g_choices.front();
            g_choices.pop_front();
        }
    }
    if (scripted) {
        if (!*scripted)
            return FALSE;
        std::string path;
        // A queued answer goes through the same checks as typed text, without a dialog. One that
        // names a folder or a wildcard returns FALSE, as there is no user to continue.
        if (Accept(c, nullptr, **scripted, path) != Outcome::chosen)
            return FALSE;
        return Store(ofn, path, c.filter);
    }
    // The dialog draws from the entries at once, so they are filled before it opens.
    List(c);
    const DialogTemplate t = MakeTemplate(c);
    const INT_PTR result =
        DialogBoxIndirectParamA(ofn->hInstance, &t, ofn->hwndOwner, FileChooserProc, reinterpret_cast<LPARAM>(&c));
    // Store has written the full path by now. The current directory follows the chosen file unless
    // the caller forbids it; a queued answer returned earlier and leaves it unchanged.
    if (result == IDOK && !(ofn->Flags & OFN_NOCHANGEDIR)) {
        const std::string chosen = ofn->lpstrFile;
        const size_t at = LastSeparator(chosen);
        if (at != std::string::npos)
            SetCurrentDirectoryA(FolderBefore(chosen, at).c_str());
    }
    return result == IDOK;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    return RunChooser(ofn, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn)
{
    return RunChooser(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return t_lastError;
}

namespace platform::shell {

// Uses the same state and dialog procedure as the file chooser, with `ofn` null and no filters. It
// ignores queued answers.
INT_PTR RunFolderDialog(const FolderDialog& request, std::string& folder)
{
    Chooser c;
    c.folders = &request;
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    // Starts in the current directory; the `initialised` callback can move it by sending
    // BFFM_SETSELECTIONA.
    c.folder = Trimmed(current);
    List(c);
    const DialogTemplate t = MakeFolderTemplate(request);
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, request.owner, FileChooserProc, reinterpret_cast<LPARAM>(&c));
    // The caller's text is changed on IDOK alone; other results, a failed dialog included, are
    // returned as IDCANCEL.
    if (result == IDOK)
        folder = c.folder;
    return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace platform::shell

namespace platform::shell::test {

// Must be called before the chooser opens. Several calls answer several choosers in the same
// order; an empty optional makes one return FALSE.
void QueueFileChoice(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> guard(g_fileChooserLock);
    g_choices.push_back(std::move(path));
}

std::string LastFileChooserFolder()
{
    std::lock_guard<std::mutex> guard(g_fileChooserLock);
    return g_lastFolder;
}

// Drops unused answers, which would otherwise be taken by the next chooser, and forgets the last
// start folder.
void ClearFileChoices()
{
    std::lock_guard<std::mutex> guard(g_fileChooserLock);
    g_choices.clear();
    g_lastFolder.clear();
}

}  // namespace platform::shell::test
