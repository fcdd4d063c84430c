#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32.h"

namespace {

struct Cp932Case {
    const char* label;
    std::string cp932;
    std::u16string wide;
};

// テスト, a kanji whose trail byte is 0x5C, the full-width backslash and the wave dash, and plain ASCII
// with a backslash and tilde (which code page 932 keeps as themselves).
const Cp932Case kCp932Cases[] = {
    {"katakana", "\x83\x65\x83\x58\x83\x67", u"テスト"},
    {"trail byte 5C", "\x95\x5C", u"表"},
    {"fullwidth backslash", "\x81\x5F", u"＼"},
    {"wave dash", "\x81\x60", u"\uFF5E"},  // the code page's own mapping of 0x8160
    {"ascii backslash and tilde", "a\\b~c", u"a\\b~c"},
    {"halfwidth katakana", "\xB1\xB2", u"ｱｲ"},
};

TEST(CodePage, Cp932RoundTripsThroughUtf16) {
    for (const auto& c : kCp932Cases) {
        SCOPED_TRACE(c.label);
        char16_t wide[32] = {};
        const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.cp932.data(), static_cast<int>(c.cp932.size()),
                                          wide, 32);
        ASSERT_EQ(n, static_cast<int>(c.wide.size()));
        EXPECT_EQ(std::u16string(wide, static_cast<size_t>(n)), c.wide);
        char back[64] = {};
        const int m = WideCharToMultiByte(932, 0, wide, n, back, sizeof back, nullptr, nullptr);
        ASSERT_EQ(m, static_cast<int>(c.cp932.size()));
        EXPECT_EQ(std::string(back, static_cast<size_t>(m)), c.cp932);
    }
}

TEST(CodePage, WaveDashFromTheHostSideBecomes8160) {
    char out[4] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u301C", 1, out, sizeof out, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(out, 2), "\x81\x60");
}

TEST(CodePage, SizesAreAskedWithZeroLengthAndShortBuffersFail) {
    const char* text = "\x83\x65\x83\x58\x83\x67";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);  // with the NUL
    char16_t small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"テスト", -1, nullptr, 0, nullptr, nullptr), 7);
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeTheDefaultCharacter) {
    BOOL usedDefault = FALSE;
    char out[8] = {};
    const int n = WideCharToMultiByte(1252, 0, u"a\u3042b", 3, out, sizeof out, nullptr, &usedDefault);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a?b");
    EXPECT_TRUE(usedDefault);
    // Code page 1252 has the euro sign at 0x80.
    char16_t wide[2] = {};
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "\x80", 1, wide, 2), 1);
    EXPECT_EQ(wide[0], u'€');
}

struct ToWideCase {
    const char* label;
    UINT codePage;
    DWORD flags;
    std::string text;
    int expected;  // the length, or 0 for a refusal with ERROR_NO_UNICODE_TRANSLATION
    std::u16string wide;
};

// Without MB_ERR_INVALID_CHARS, what the code page cannot read becomes U+30FB, a character (or a lead byte
// with whatever follows it) at a time.
const ToWideCase kToWideCases[] = {
    {"unassigned row", CP_SJIS, 0, "a\x85\x40" "b", 3, u"a\u30FBb"},
    {"unassigned row, strict", CP_SJIS, MB_ERR_INVALID_CHARS, "a\x85\x40" "b", 0, u""},
    {"byte 0x80", CP_SJIS, 0, "\x80" "c", 2, u"\u30FBc"},
    {"lead byte cut short", CP_SJIS, 0, "a\x81", 2, u"a\u30FB"},
    {"lead byte cut short, strict", CP_SJIS, MB_ERR_INVALID_CHARS, "a\x81", 0, u""},
    {"NEC row 13 and the user-defined area", CP_SJIS, MB_ERR_INVALID_CHARS, "\x87\x40\xF0\x40", 2, u"\u2460\uE000"},
    {"UTF-8 cut short", CP_UTF8, 0, "a\xC3", 2, u"a\u30FB"},
    {"UTF-8 bad byte between good characters", CP_UTF8, 0, "\xE3\x81\x82\xFF\xE3\x81\x82", 3, u"\u3042\u30FB\u3042"},
    {"UTF-8 character cut short before ASCII", CP_UTF8, 0, "\xE3\x81" "A", 3, u"\u30FB\u30FB" "A"},
    {"UTF-8 encoded surrogate, strict", CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80", 0, u""},
};

TEST(CodePage, TextsACodePageCannotReadBecomeU30FBUnlessStrict) {
    for (const auto& c : kToWideCases) {
        SCOPED_TRACE(c.label);
        char16_t wide[16] = {};
        SetLastError(0);
        const int n = MultiByteToWideChar(c.codePage, c.flags, c.text.data(), static_cast<int>(c.text.size()), wide, 16);
        ASSERT_EQ(n, c.expected);
        if (n == 0) {
            EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
        } else {
            EXPECT_EQ(std::u16string(wide, static_cast<size_t>(n)), c.wide);
        }
    }
}

struct ToNarrowCase {
    const char* label;
    std::u16string wide;
    const char* defaultChar;
    std::string text;
    BOOL usedDefault;
};

// Characters code page 932 lacks become the default character, one for a surrogate pair; U+301C and the
// duplicates of NEC's and IBM's rows come out as iconv writes them.
const ToNarrowCase kToNarrowCases[] = {
    {"e acute", u"a\u00E9b", nullptr, "a?b", TRUE},
    {"given default", u"a\u00E9b", "*", "a*b", TRUE},
    {"surrogate pair", u"\xD83C\xDFB5" u"c", nullptr, "?c", TRUE},
    {"lone high surrogate", u"\xD800" u"AB", nullptr, "?AB", TRUE},
    {"lone low surrogate", u"A\xDC00" u"B", nullptr, "A?B", TRUE},
    {"wave dash", u"\u301C", nullptr, "\x81\x60", FALSE},
    {"not sign, NEC and IBM duplicates", u"\uFFE2\u2252\u2170", nullptr, "\x81\xCA\x81\xE0\xFA\x40", FALSE},
    {"user-defined area", u"\uE000\uE757", nullptr, "\xF0\x40\xF9\xFC", FALSE},
};

TEST(CodePage, CharactersCodePage932LacksBecomeTheDefaultCharacter) {
    for (const auto& c : kToNarrowCases) {
        SCOPED_TRACE(c.label);
        char text[16] = {};
        BOOL usedDefault = 2;
        const int n = WideCharToMultiByte(CP_SJIS, 0, c.wide.data(), static_cast<int>(c.wide.size()), text,
                                          sizeof text, c.defaultChar, &usedDefault);
        EXPECT_EQ(std::string(text, static_cast<size_t>(n)), c.text);
        EXPECT_EQ(usedDefault, c.usedDefault);
    }
}

TEST(CodePage, LeadBytesAndCharacterSteps) {
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x95));
    EXPECT_FALSE(IsDBCSLeadByte(0x5C));
    EXPECT_FALSE(IsDBCSLeadByte(0xB1));  // half-width katakana are single bytes
    const char text[] = "\x95\x5C\\a";
    EXPECT_EQ(CharNextA(text), text + 2);
    EXPECT_EQ(CharPrevA(text, text + 2), text);
    EXPECT_EQ(CharPrevA(text, text + 3), text + 2);
    EXPECT_EQ(lstrcmpiA("ABC\x95\x5C", "abc\x95\x5C"), 0);
}

TEST(CodePage, TrailByte5CIsNotAPathSeparator) {
    const auto root = std::filesystem::temp_directory_path() / ("orvella-cp932-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    platform::drives::MapDirectoryDrive('P', root.string());
    // "P:\表\テスト.txt": the folder is one component even though its second byte is 0x5C.
    ASSERT_TRUE(CreateDirectoryA("P:\\\x95\x5C", nullptr));
    HANDLE file = CreateFileA("P:\\\x95\x5C\\\x83\x65\x83\x58\x83\x67.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::exists(root / u8"表" / u8"テスト.txt"));

    char full[MAX_PATH];
    LPSTR name = nullptr;
    ASSERT_GT(GetFullPathNameA("P:\\\x95\x5C\\..\\\x95\x5C\\x.txt", MAX_PATH, full, &name), 0u);
    EXPECT_STREQ(full, "P:\\\x95\x5C\\x.txt");
    EXPECT_STREQ(name, "x.txt");
    // A folder name ending in a 0x5C trail byte still gets its separator.
    char temp[MAX_PATH];
    ASSERT_NE(GetTempFileNameA("P:\\\x95\x5C", "t", 0, temp), 0u);
    EXPECT_EQ(std::string(temp).substr(0, 7), "P:\\\x95\x5C\\t");
    // A host name with U+301C (the wave dash as Linux writes it) is found through 0x8160, and listed so.
    { std::ofstream(root / u8"a\u301Cb.txt") << "x"; }
    EXPECT_NE(GetFileAttributesA("P:\\a\x81\x60" "b.txt"), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA("P:\\a*.txt", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "a\x81\x60" "b.txt");
    FindClose(find);
    platform::drives::UnmapDrive('P');
    std::filesystem::remove_all(root);
}

TEST(Bstr, LengthPrefixedAndNulTerminated) {
    BSTR text = SysAllocString(u"ab\u3042");
    ASSERT_NE(text, nullptr);
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    EXPECT_EQ(text[3], 0);
    EXPECT_TRUE(SysReAllocString(&text, u"xyz!"));
    EXPECT_EQ(SysStringLen(text), 4u);
    SysFreeString(text);

    BSTR embedded = SysAllocStringLen(u"a\0b", 3);  // embedded NULs count
    EXPECT_EQ(SysStringLen(embedded), 3u);
    SysFreeString(embedded);
    BSTR bytes = SysAllocStringByteLen("abc", 3);  // odd byte length, still NUL-terminated
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes)[3], 0);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes)[4], 0);
    SysFreeString(bytes);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Ole, ResultCodesAndGuids) {
    EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<uint32_t>(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), 0x80070005u);
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_POINTER));
    GUID a{}, b{};
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_FALSE(IsEqualGUID(a, b));
    // A random (version 4) GUID in the Windows layout: the version is the top nibble of Data3 and the
    // variant the top bits of Data4[0].
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
