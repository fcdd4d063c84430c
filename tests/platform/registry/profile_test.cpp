/*
 * Checks the profile functions, which keep settings as registry values. SetRegistryKey supplies
 * the two names that follow Software in the path; a section is a sub-key below them and an entry
 * is a value in that sub-key. The chosen names are shared by the whole process, so each test sets
 * them first and the fixture clears them afterwards.
 */
#include <gtest/gtest.h>

#include "platform/registry/profile.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

using namespace platform::profile;

class Profile : public RegistryFolder {
protected:
    void TearDown() override
    {
        // The names outlive the test object; without this a later test would start out with the
        // key of this one.
        SetRegistryKey(nullptr, nullptr);
        RegistryFolder::TearDown();
    }
};

TEST_F(Profile, WithoutARegistryKeyReadsAnswerDefaultsAndWritesFail)
{
    SetRegistryKey(nullptr, nullptr);
    EXPECT_EQ(GetProfileInt("Settings", "UseCDDB", 999), 999u);
    EXPECT_EQ(GetProfileString("Settings", "MediaPath", "C:\\x"), "C:\\x");
    EXPECT_FALSE(WriteProfileInt("Settings", "UseCDDB", 1));
    EXPECT_FALSE(WriteProfileString("Settings", "MediaPath", "y"));
}

TEST_F(Profile, EntriesLiveUnderTheApplicationKeyAsDwordAndText)
{
    SetRegistryKey("Tavo", "orvella");
    EXPECT_EQ(AppKeyPath(), "Software\\Tavo\\orvella");
    ASSERT_TRUE(WriteProfileInt("Settings", "IntervalTime", -3));
    ASSERT_TRUE(WriteProfileString("Player", "LastCmdInfo", "C:\\music\\a.sdi"));
    // GetProfileInt returns an unsigned number: -3 is stored as 0xFFFFFFFD, and the cast turns it
    // back into -3.
    EXPECT_EQ(static_cast<int>(GetProfileInt("Settings", "IntervalTime", 0)), -3);
    EXPECT_EQ(GetProfileString("Player", "LastCmdInfo"), "C:\\music\\a.sdi");

    // Reading through the registry calls proves the place and the type, because GetText returns a
    // marker for anything but REG_SZ.
    Key section;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tavo\\orvella\\Player", 0, KEY_READ, section.out()),
              ERROR_SUCCESS);
    EXPECT_EQ(GetText(section.get(), "LastCmdInfo"), "C:\\music\\a.sdi");
}

TEST_F(Profile, DefaultsAnswerForMissingOrMistypedEntries)
{
    SetRegistryKey("Tavo", "orvella");
    // Both entries get the type that the other reader expects. Nothing is converted: the text "1"
    // read as a number gives the default 999, not 1.
    ASSERT_TRUE(WriteProfileString("Settings", "UseCDDB", "1"));
    ASSERT_TRUE(WriteProfileInt("Settings", "MediaPath", 5));
    struct Case {
        const char* section;
        const char* entry;
    };
    for (const Case& c : {Case{"Settings", "UseCDDB"}, Case{"Settings", "Nothing"}, Case{"NoSection", "UseCDDB"}})
        EXPECT_EQ(GetProfileInt(c.section, c.entry, 999), 999u) << c.section << "/" << c.entry;
    EXPECT_EQ(GetProfileString("Settings", "MediaPath", "dflt"), "dflt");
    EXPECT_EQ(GetProfileString("Settings", "Nothing"), "");
}

TEST_F(Profile, TextStoredWithoutTerminatorReadsWhole)
{
    SetRegistryKey("Tavo", "orvella");
    Key section;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Tavo\\orvella\\CDSettings", section), ERROR_SUCCESS);
    // The length 4 leaves out the terminating zero, so a reader that always cut off the last byte
    // would return "pla".
    ASSERT_EQ(RegSetValueEx(section.get(), "RegKey", 0, REG_SZ, reinterpret_cast<const BYTE*>("play"), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(GetProfileString("CDSettings", "RegKey"), "play");
}

TEST_F(Profile, NullValueDeletesTheEntryAndNullEntryTheSection)
{
    SetRegistryKey("Tavo", "orvella");
    ASSERT_TRUE(WriteProfileString("CDSettings", "RegKey", "play"));
    ASSERT_TRUE(WriteProfileString("CDSettings", "RegKeyPro", "x"));
    ASSERT_TRUE(WriteProfileString("CDSettings", "RegKey", nullptr));
    EXPECT_EQ(GetProfileString("CDSettings", "RegKey", "gone"), "gone");
    // The neighbour, whose name begins with the deleted one, must survive.
    EXPECT_EQ(GetProfileString("CDSettings", "RegKeyPro"), "x");
    // The section still holds RegKeyPro at this point, so deleting it has to take the remaining
    // values along.
    ASSERT_TRUE(WriteProfileString("CDSettings", nullptr, nullptr));
    Key section;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tavo\\orvella\\CDSettings", 0, KEY_READ, section.out()),
              ERROR_FILE_NOT_FOUND);
}

}  // namespace
