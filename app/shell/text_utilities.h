// The program's helpers for its code page 932 texts: play-time formats, multibyte length and single-byte
// tests, file-name checks, the playlist-file test, message boxes made from string ids and the folder
// browser. The name code and full-width numbers live in name_code.h.
#pragma once

#include <string_view>

#include "app/shell/name_code.h"
#include "platform/mfc/cstring.h"
#include "platform/types.h"

// Mode 0 "ss" (seconds modulo 100), mode 1 "mm:ss", any other "hh:mm:ss"; each field two digits.
void FormatPlayTime(int milliseconds, CString& out, int mode);
void EncodeWideName(CString& out, const CString& in);
void DecodeWideName(CString& out, const CString& in);
// Characters of the text; -1 for a text that is not valid code page 932.
int GetMbcsLength(const char* text);
// Whether `text` begins with `head` (given in lower case), ignoring the case of ASCII letters.
bool StartsWithNoCase(std::string_view text, std::string_view head);
// No lead byte (and so no trail byte) in the text; the empty text is single-byte.
bool IsSingleByteText(const char* text);
// False when a single-byte character is one of \ / : * ? | ~ < > " (trail bytes are never tested).
bool IsValidFileName(CString name);
// True when the media folder holds nothing named "<name>.sdi".
bool IsPlaylistFileFree(CString name);
// The button pressed in a message box whose text and caption are string ids.
int ShowMessageById(HWND owner, UINT textId, UINT captionId, UINT type);
// The folder browser: 2 on cancel; 1 on a choice (the path copied to outPath only when it fits).
int BrowseForFolder(HWND owner, const char* startFolder, const char* title, char* outPath, unsigned outSize);
int BrowseFolderCallback(HWND chooser, UINT message, LPARAM lParam, LPARAM data);
