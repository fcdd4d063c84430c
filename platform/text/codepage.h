// Code page conversion: the system's texts are code page 932 (Shift-JIS as Windows defines it) and 1252;
// the OS boundary is UTF-8; wide strings are UTF-16 char16_t. iconv's "CP932" is used, never "SHIFT_JIS",
// which maps 0x5C and 0x7E to the yen sign and overline.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_SJIS = 932;
constexpr UINT CP_1252 = 1252;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, BOOL* usedDefault);
UINT GetACP();
UINT GetOEMCP();
BOOL IsDBCSLeadByte(BYTE c);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c);
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);
inline LPSTR CharNext(LPCSTR current) { return CharNextA(current); }
inline LPSTR CharPrev(LPCSTR start, LPCSTR current) { return CharPrevA(start, current); }
int lstrlenA(LPCSTR text);
int lstrcmpiA(LPCSTR a, LPCSTR b);
inline int lstrlen(LPCSTR text) { return lstrlenA(text); }
inline int lstrcmpi(LPCSTR a, LPCSTR b) { return lstrcmpiA(a, b); }

namespace platform::text {

// Whole-string conversions; nullopt when the input is not valid in its code page.
std::optional<std::u16string> ToUtf16(std::string_view text, UINT codePage);
// The same into `out`, reusing its storage (a caller converting many texts keeps one); false when the input
// is not valid, and `out` then holds no particular text.
bool ToUtf16(std::string_view text, UINT codePage, std::u16string& out);
std::optional<std::string> FromUtf16(std::u16string_view wide, UINT codePage);
std::optional<std::string> Cp932ToUtf8(std::string_view text);
std::optional<std::string> Utf8ToCp932(std::string_view text);
// The code page 932 form of a UTF-8 text that reads back as the same text: nullopt also for one whose
// letters convert but come back as others (U+301C WAVE DASH is 0x8160, which reads back as U+FF5E), since
// such a form names another file.
std::optional<std::string> Utf8ToCp932Exactly(std::string_view text);

// Code page 932 lead bytes: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace platform::text
