// The text helpers: play-time formats, multibyte counts, file-name checks, the playlist-file test,
// message boxes by string id and the folder browser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/shell/text_utilities.h"
#include "platform/drives/drives.h"
#include "platform/registry/profile.h"
#include "platform/shell/shell.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The expected texts show that a leading field past two digits loses its higher ones: 125 s in
// mode 0 gives "25", 100 minutes in mode 1 give "00:00", and 100 hours in mode 2 give "00:00:00".
// Parts of a second are cut, not rounded, so 59999 ms is "00:59". The unlisted mode 7 formats as
// mode 2 does.
TEST(TextUtilities, PlayTimeFormatsByMode)
{
    struct Case {
        int ms;
        int mode;
        const char* text;
    } cases[] = {
        {3723000, 2, "01:02:03"}, {6000000, 1, "00:00"},    {125000, 0, "25"},     {59999, 1, "00:59"},
        {0, 7, "00:00:00"},       {360000000, 2, "00:00:00"}, {999, 0, "00"},     {3599000, 1, "59:59"},
    };
    for (const Case& c : cases) {
        // The old text must be replaced even when the result is all zeros, so a call that appended
        // or did nothing would fail here.
        CString out("old");
        FormatPlayTime(c.ms, out, c.mode);
        EXPECT_EQ(out, c.text) << c.ms << " mode " << c.mode;
    }
}

TEST(TextUtilities, NameCodeThroughFrameworkStrings)
{
    CString coded, decoded;
    EncodeWideName(coded, CString("A~\xB1"));
    EXPECT_EQ(coded, "\xF8\x61\xF8\x9F\xF9\x98");
    DecodeWideName(decoded, coded);
    EXPECT_EQ(decoded, "A~\xB1");
    // The full-width 0 is 0x82 0x4F in code page 932 and the digits follow it in order, so 3 ends
    // in 0x52 and 7 in 0x56.
    EXPECT_EQ(CString(ToFullWidthNumber(307)), "\x82\x52\x82\x4F\x82\x56");  // ３０７
}

TEST(TextUtilities, MultibyteCountsAndSingleByteTest)
{
    EXPECT_EQ(GetMbcsLength("abc"), 3);
    EXPECT_EQ(GetMbcsLength("a\x83\x5c" "b"), 3);  // ソ counts once
    EXPECT_EQ(GetMbcsLength(""), 0);
    EXPECT_EQ(GetMbcsLength("\x83"), -1);  // a lone lead byte is not valid text
    EXPECT_TRUE(IsSingleByteText(""));
    EXPECT_TRUE(IsSingleByteText("abc \xB1"));  // half-width katakana are single bytes
    EXPECT_FALSE(IsSingleByteText("a\x82\xa0"));
}

// The trail bytes 0x5C and 0x7C equal a backslash and a bar, so a check that went byte by byte
// would refuse valid Japanese names. An empty name passes, which means a caller that needs a name
// has to test for that itself.
TEST(TextUtilities, FileNameChecksSkipTrailBytes)
{
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"My list", true}, {"", true},          {"a~b", false},     {"c:d", false}, {"x\\y", false},
        {"x/y", false},    {"why?", false},     {"a*", false},      {"p|q", false}, {"<a>", false},
        {"\"q\"", false},  {"\x83\x5c", true},  {"\x83\x7c", true},  // ソ and ー-like codes with 0x5C/0x7C trail bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFileName(CString(c.name)), c.valid) << c.name;
}

class TextUtilitiesWithProfile : public shell_test::ShellTest {};

TEST_F(TextUtilitiesWithProfile, PlaylistFileFreeLooksInTheMediaFolder)
{
    test_support::TempFolder media("orvella-media");
    // The drive letter lets the profile hold a Windows path while the test writes the file through
    // the host's path. The name is then asked for without its .sdi ending.
    platform::drives::MapDirectoryDrive('M', media.path());
    std::ofstream(media.File("Taken.sdi")) << "x";
    platform::profile::WriteProfileString("Settings", "MediaPath", "M:");
    EXPECT_FALSE(IsPlaylistFileFree("Taken"));
    EXPECT_TRUE(IsPlaylistFileFree("Free"));
}

TEST(TextUtilities, MessagesByStringIdAndTheFolderBrowser)
{
    platform::shell::test::ClearAnswers();
    // Answers are queued before the call that shows the box, since the call returns only once it
    // has one.
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(ShowMessageById(nullptr, 1, 2, MB_YESNO), IDYES);  // ids no library holds: empty texts
    auto asked = platform::shell::test::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "");
    EXPECT_EQ(asked[0].type, MB_YESNO);

    char out[8] = "keep";
    // The path has 14 characters and needs 15 bytes with its terminator, but the buffer has 8. The
    // result is still 1, so the return value alone does not tell a caller that the path was
    // dropped. "C:\A" needs 5 bytes and is copied.
    platform::shell::test::QueueFolderChoice(std::string("C:\\Long\\Folder"));
    EXPECT_EQ(BrowseForFolder(nullptr, "C:\\Start", "t", out, sizeof out), 1);
    EXPECT_STREQ(out, "keep");  // did not fit: unchanged
    EXPECT_EQ(platform::shell::test::LastChooserSelection(), "C:\\Start");
    platform::shell::test::QueueFolderChoice(std::string("C:\\A"));
    EXPECT_EQ(BrowseForFolder(nullptr, nullptr, "t", out, sizeof out), 1);
    EXPECT_STREQ(out, "C:\\A");
    // No folder chosen gives 2, which keeps a cancel apart from the 1 of a choice.
    platform::shell::test::QueueFolderChoice(std::nullopt);
    EXPECT_EQ(BrowseForFolder(nullptr, nullptr, "t", out, sizeof out), 2);
}

}  // namespace
