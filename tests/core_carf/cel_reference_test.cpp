/*
 * Checks two text parsers against tables: one turns a cel reference into a form and two 32-byte
 * ids, the other turns a time text into milliseconds. The ids are compared as hex text, so padding
 * and digit order can be read straight from the table. Malformed text is no error in either
 * parser; the tables fix which value it yields instead.
 */
#include "core/caraf/cel_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "core/util/hex_ids.h"

namespace {

std::string Hex(const uint8_t* bytes)
{
    std::string out;
    zov::AppendHex(bytes, caraf::kCelIdSize, caraf::kCelIdSize, out);
    return out;
}

std::string Zeros(size_t digits) { return std::string(digits, '0'); }

TEST(CelReferenceTest, FormsAndIdsAsATable)
{
    uint8_t own[caraf::kCelIdSize];
    for (size_t i = 0; i < sizeof own; ++i)
        own[i] = static_cast<uint8_t>(0xA0 + i % 16);
    const std::string ownHex = Hex(own);
    const std::string longId(64, 'e');

    struct Case {
        std::string text;
        caraf::CelForm form;
        std::string package;
        // Digits are right-aligned, so "12" fills the last byte, and reading stops at the first
        // non-digit, so "1g" is 1. The package falls back to the own id only when the text is
        // empty or starts with the mark. A mark at index 64 is accepted; one character later it is
        // too far and both ids are zero.
        std::string block;
    } cases[] = {
        {"", caraf::CelForm::kEmpty, ownHex, Zeros(64)},
        {"?00ff", caraf::CelForm::kBlockOnly, ownHex, Zeros(60) + "00ff"},
        {"?0a", caraf::CelForm::kBlockOnly, ownHex, Zeros(62) + "0a"},
        {"?abc", caraf::CelForm::kBlockOnly, ownHex, Zeros(61) + "abc"},  // odd digits read as a number
        {"?", caraf::CelForm::kBlockOnly, ownHex, Zeros(64)},
        {"12?34", caraf::CelForm::kPackageAndBlock, Zeros(62) + "12", Zeros(62) + "34"},
        {longId + "?" + "FF", caraf::CelForm::kPackageAndBlock, longId, Zeros(62) + "ff"},
        {"1g?2", caraf::CelForm::kPackageAndBlock, Zeros(63) + "1", Zeros(63) + "2"},
        {"abc", caraf::CelForm::kNoMark, Zeros(64), Zeros(61) + "abc"},
        {longId + "0?1", caraf::CelForm::kMarkTooFar, Zeros(64), Zeros(64)},
        {longId + "12345", caraf::CelForm::kNoMark, Zeros(64), longId},  // digits past 64 are not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const caraf::CelReference ref = caraf::ParseCelReference(c.text, own);
        EXPECT_EQ(ref.form, c.form);
        EXPECT_EQ(Hex(ref.packageId), c.package);
        EXPECT_EQ(Hex(ref.blockId), c.block);
    }
}

TEST(CelReferenceTest, TimeTextsAsATable)
{
    struct Case {
        const char* text;
        // With colons the fields are hours, minutes, seconds and hundredths: 3 * 60 + 25 = 205 s
        // plus 50 * 10 ms gives 205500. A lone number is already milliseconds. In "1:x:3" the bad
        // field ends the reading, so the 3 is dropped, and too large values stop at INT32_MAX.
        int32_t ms;
    } cases[] = {
        {"0:3:25:50", 205500},
        {"205500", 205500},
        {"1:30", 5400000},  // hours and minutes: missing trailing fields count 0
        {"1:2:3:4", 3723040},
        {"", 0},
        {"abc", 0},
        {"090", 90},
        {"  -12x", -12},
        {"99999999999", INT32_MAX},
        {"999999:0:0:0", INT32_MAX},
        {"1:x:3", 3600000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caraf::ParseTimeText(c.text), c.ms) << c.text;
    EXPECT_EQ(caraf::LeadingNumber("1:2:3:4"), 1);
}

}  // namespace
