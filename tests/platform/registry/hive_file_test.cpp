/*
 * Checks the text form of a hive and the rules for key names. A tree built in memory goes through
 * SerializeHive and ParseHive and must give the same text again, while damaged texts must be
 * refused with the number of the offending line and an emptied root. Names are bytes that may hold
 * double-byte characters, so splitting and upper-casing have to step over whole characters.
 */
#include <gtest/gtest.h>

#include "platform/registry/hive_file.h"

using namespace platform::registry;

namespace {

TEST(HiveFile, RoundTripsEveryByteOfNamesClassesAndData)
{
    RegKey root;
    // Quotes enclose names in the text form and a percent sign starts an escape, so a name holding
    // both shows that they are escaped on the way out and restored on the way in.
    RegKey* key = root.AddChild("Software")->AddChild("\x95\x5C\"%quoted name");  // 0x5C as a trail byte
    key->keyClass = "class with spaces";
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    key->SetValue("", 1, {'d', 'e', 'f', 0});
    key->SetValue("binary", 3, all);
    key->SetValue("count", 4, {1, 0, 0, 0});
    root.SetValue("at root", 7, {});

    std::string text = SerializeHive(root);
    RegKey loaded;
    HiveParseResult result = ParseHive(text, loaded);
    ASSERT_TRUE(result.ok) << result.reason << " at line " << result.line;
    // Comparing whole texts also covers the value with the empty name and the empty data of "at
    // root", which the checks below leave out.
    EXPECT_EQ(SerializeHive(loaded), text);
    // Looked up in upper case on purpose: lookup ignores the case of letters.
    const RegKey* back = loaded.FindChild("SOFTWARE")->FindChild("\x95\x5C\"%QUOTED NAME");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->keyClass, "class with spaces");
    ASSERT_NE(back->FindValue("binary"), nullptr);
    EXPECT_EQ(back->FindValue("binary")->data, all);
    EXPECT_EQ(back->FindValue("count")->type, 4u);
    ASSERT_NE(loaded.FindValue("at root"), nullptr);
}

TEST(HiveFile, RefusesDamagedText)
{
    struct Case {
        const char* text;
        // Counted from 1; 0 is the answer for a text without a single line.
        size_t line;
    };
    const Case cases[] = {
        {"", 0},
        {"not a hive\n", 1},
        {"orvella-registry 1\nvalue 4 \"a\" \"\"\n", 2},              // value before any key
        {"orvella-registry 1\nkey \"A\" \"\"\nvalue x \"a\" \"\"\n", 3},  // type not a number
        {"orvella-registry 1\nkey \"A\" \"\"\nvalue 99999999999 \"a\" \"\"\n", 3},
        {"orvella-registry 1\nkey \"A\" \"%4\"\n", 2},                  // cut escape
        {"orvella-registry 1\nkey \"A\" \"%G0\"\n", 2},                 // not hexadecimal
        {"orvella-registry 1\nkey \"A\" \"\" trailing\n", 2},
        {"orvella-registry 1\nkey \"A\" \"\"", 2},                      // no line end
        {"orvella-registry 1\nkey \"A\n", 2},                           // unterminated quote
        {"orvella-registry 1\nbogus\n", 2},
    };
    for (const Case& c : cases) {
        RegKey root;
        // A child put in beforehand shows that a failed parse leaves neither old nor half-read
        // keys, even where key "A" was already read.
        root.AddChild("left over");
        HiveParseResult result = ParseHive(c.text, root);
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_EQ(result.line, c.line) << c.text;
        EXPECT_TRUE(root.children.empty()) << c.text;
    }
}

TEST(HiveFile, RefusesKeyNamesLongerThanTheSystemAllows)
{
    std::string text = "orvella-registry 1\nkey \"" + std::string(256, 'k') + "\" \"\"\n";
    RegKey root;
    EXPECT_FALSE(ParseHive(text, root).ok);
    // One byte less, 255, is exactly the longest name allowed.
    text = "orvella-registry 1\nkey \"" + std::string(255, 'k') + "\" \"\"\n";
    EXPECT_TRUE(ParseHive(text, root).ok);
}

TEST(KeyPath, SplitsOnlyAtRealBackslashes)
{
    std::vector<std::string> parts;
    // The 0x5C after 0x95 is the second half of a character, so three components result, and the
    // two backslashes at the end add no empty one.
    ASSERT_TRUE(SplitKeyPath("Software\\\x95\x5C\\Tavo\\\\", parts));
    EXPECT_EQ(parts, (std::vector<std::string>{"Software", "\x95\x5C", "Tavo"}));
    EXPECT_EQ(FoldName("ab\x82\x61z"), "AB\x82\x61Z");  // the trail byte 'a' of a double-byte char stays
}

}  // namespace
