// Message boxes and the folder chooser of the kit, each a modal dialog of the dialog manager. Tests
// may queue answers: a queued answer is taken instead of showing the box, and what was asked is kept
// for the test to read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/shell/known_folders.h"

// MessageBox types.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { return MessageBoxA(owner, text, caption, type); }

// The folder chooser.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND chooser, UINT message, LPARAM lParam, LPARAM data);
struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
inline LPITEMIDLIST SHBrowseForFolder(BROWSEINFOA* info) { return SHBrowseForFolderA(info); }
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
inline BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) { return SHGetPathFromIDListA(list, path); }
// The shell allocator's free, for item lists.
void CoTaskMemFree(LPVOID block);

// The file chooser (open and save).
struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of description and patterns ("*.exe;*.com"), each NUL-ended, then a NUL
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based; 0 takes the first
    LPSTR lpstrFile;     // in: the initial file name (with a folder: the start folder); out: the full path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the file name alone, when given
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;     // out: where the file name starts in lpstrFile
    WORD nFileExtension;  // out: where its extension starts (the terminating NUL when it has none)
    LPCSTR lpstrDefExt;   // added to a name typed without an extension
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
using OPENFILENAME = OPENFILENAMEA;
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
// TRUE with the chosen path in lpstrFile; FALSE when cancelled (CommDlgExtendedError 0) or failed.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
DWORD CommDlgExtendedError();
inline BOOL GetOpenFileName(OPENFILENAMEA* ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(OPENFILENAMEA* ofn) { return GetSaveFileNameA(ofn); }

namespace platform::shell::test {

struct AskedBox {
    HWND owner;
    std::string text;     // code page 932
    std::string caption;  // code page 932
    UINT type;
};

// The next message box answers `answer` without showing.
void QueueMessageBoxAnswer(int answer);
// Forgets the queued answers of message boxes.
void ClearMessageBoxAnswers();
// The next folder chooser answers the path (code page 932), or cancel for nullopt, without showing; its
// callback still hears BFFM_INITIALIZED.
void QueueFolderChoice(std::optional<std::string> path);
// What the boxes were asked since the last call.
std::vector<AskedBox> TakeAskedBoxes();
// The start folder the last folder chooser was given through BFFM_SETSELECTION.
std::string LastChooserSelection();
// The next file chooser answers the path (code page 932, absolute or relative to its start folder),
// or cancel for nullopt, without showing; the answer is checked and stored as a typed name would be.
void QueueFileChoice(std::optional<std::string> path);
// The folder the last file chooser started in.
std::string LastFileChooserFolder();
void ClearFileChoices();
// Forgets every queued answer and what was asked.
void ClearAnswers();

}  // namespace platform::shell::test
