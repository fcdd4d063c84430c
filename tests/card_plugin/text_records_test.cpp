// Character sets, name fields, track text records and the double-byte conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "card/plugin/sdaudio/text_records.h"

namespace sdaudio {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(TextRecords, CharacterValidityPerSet)
{
    struct Case {
        uint8_t c;
        bool iso646, jis0201, latin1, sjis;
    };
    const Case cases[] = {
        {0x1F, false, false, false, false}, {0x20, true, true, true, false},  {0x7E, true, true, true, false},
        {0x7F, false, false, false, false}, {0x80, false, false, false, false}, {0x81, false, false, false, true},
        {0x9F, false, false, false, true},  {0xA0, false, false, false, false}, {0xA1, false, true, true, false},
        {0xDF, false, true, true, false},   {0xE0, false, false, true, true},  {0xFC, false, false, true, true},
        {0xFD, false, false, true, false},  {0xFF, false, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CharacterValid(c.c, kCharsetNone)) << int(c.c);
        EXPECT_EQ(CharacterValid(c.c, kCharsetIso646), c.iso646) << int(c.c);
        EXPECT_EQ(CharacterValid(c.c, kCharsetJisX0201), c.jis0201) << int(c.c);
        EXPECT_EQ(CharacterValid(c.c, kCharsetIso8859_1), c.latin1) << int(c.c);
        EXPECT_EQ(CharacterValid(c.c, kCharsetShiftJis), c.sjis) << int(c.c);
    }
}

Bytes Field(std::initializer_list<std::pair<size_t, Bytes>> pieces)
{
    Bytes f(kNameFieldSize);
    for (const auto& [at, bytes] : pieces)
        std::memcpy(&f[at], bytes.data(), bytes.size());
    return f;
}

TEST(TextRecords, NameFieldRules)
{
    struct Case {
        const char* what;
        Bytes field;
        unsigned code1, code2;
        bool valid;
    };
    Bytes full(kNameFieldSize, 'A');
    full[199] = 0;
    Bytes overlong(kNameFieldSize, 'A');
    const Case cases[] = {
        {"empty with no codes", Field({}), 0, 0, true},
        {"bytes with no codes", Field({{5, {'x'}}}), 0, 0, false},
        {"single-byte name", Field({{0, {'A', 'B'}}}), 1, 0, true},
        {"empty single-byte name", Field({}), 1, 0, false},
        {"199 characters", full, 1, 0, true},
        {"no end within 200 bytes", overlong, 1, 0, false},
        {"katakana in ISO 646", Field({{0, {0xB1}}}), 1, 0, false},
        {"katakana in JIS X 0201", Field({{0, {0xB1}}}), 2, 0, true},
        {"double-byte only", Field({{1, {0x82, 0xA0}}}), 0, 0x81, true},
        {"double-byte only, empty", Field({}), 0, 0x81, false},
        {"double-byte only, byte 0 set", Field({{0, {'A'}}, {1, {0x82, 0xA0}}}), 0, 0x81, false},
        {"double-byte only, bad first byte", Field({{1, {0x41, 0x41}}}), 0, 0x81, false},
        {"both parts", Field({{0, {0x41, 0x42, 0x00, 0x82, 0xA0}}}), 1, 0x81, true},
        {"both, empty double-byte part", Field({{0, {0x41, 0x42}}}), 1, 0x81, true},
        {"both, empty single-byte part", Field({{1, {0x82, 0xA0}}}), 1, 0x81, false},
        {"both, first zero at 195", [] {
             Bytes f(kNameFieldSize, 'A');
             std::memset(&f[195], 0, 5);
             return f;
         }(), 1, 0x81, true},
        {"both, first zero at 196", [] {
             Bytes f(kNameFieldSize, 'A');
             std::memset(&f[196], 0, 4);
             return f;
         }(), 1, 0x81, false},
        {"first code 4", Field({{0, {'A'}}}), 4, 0, false},
        {"second code 0x82", Field({{1, {0x82, 0xA0}}}), 0, 0x82, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFieldValid(c.field.data(), c.field.size(), c.code1, c.code2), c.valid) << c.what;
}

struct Positions {
    uint8_t single[kTextItems];
    uint8_t dbl[kTextItems];
    Positions(std::initializer_list<uint8_t> s, std::initializer_list<uint8_t> d)
    {
        std::memset(single, kAbsentItem, sizeof single);
        std::memset(dbl, kAbsentItem, sizeof dbl);
        std::copy(s.begin(), s.end(), single);
        std::copy(d.begin(), d.end(), dbl);
    }
};

Bytes Text(std::initializer_list<std::pair<size_t, Bytes>> pieces)
{
    Bytes t(kTrackTextSize);
    for (const auto& [at, bytes] : pieces)
        std::memcpy(&t[at], bytes.data(), bytes.size());
    return t;
}

TEST(TextRecords, TrackTextCheck)
{
    struct Case {
        const char* what;
        Bytes text;
        Positions pos;
        unsigned code1, code2;
        bool valid;
    };
    Bytes unterminated(kTrackTextSize, 'A');
    unterminated[0] = 0;
    const Case cases[] = {
        {"no text", Text({}), {{}, {}}, 0, 0, true},
        {"no codes but a position", Text({}), {{0}, {}}, 0, 0, false},
        {"no codes but bytes", Text({{9, {'x'}}}), {{}, {}}, 0, 0, false},
        {"one single-byte item", Text({{1, {'H', 'i'}}}), {{0}, {}}, 1, 0, true},
        {"two single-byte items", Text({{1, {'H'}}, {4, {'B'}}}), {{0, 3}, {}}, 1, 0, true},
        {"item number byte already set", Text({{0, {7, 'H'}}}), {{0}, {}}, 1, 0, false},
        {"invalid character", Text({{1, {0xB1}}}), {{0}, {}}, 1, 0, false},
        {"item runs to the end", unterminated, {{0}, {}}, 1, 0, false},
        {"double-byte position without second code", Text({{1, {'H'}}}), {{0}, {10}}, 1, 0, false},
        {"double-byte item only", Text({{2, {0x82, 0xA0}}}), {{}, {0}}, 0, 0x81, true},
        {"double-byte only with a single-byte position", Text({{2, {0x82, 0xA0}}}), {{5}, {0}}, 0, 0x81, false},
        {"double-byte item with a bad first byte", Text({{2, {0x41, 0x41}}}), {{}, {0}}, 0, 0x81, false},
        {"both kinds", Text({{1, {'A'}}, {5, {0x82, 0xA0}}}), {{0}, {3}}, 1, 0x81, true},
        {"double-byte item without room for its end", Text({}), {{}, {254}}, 0, 0x81, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackTextValid(c.text.data(), c.pos.single, c.pos.dbl, c.code1, c.code2), c.valid) << c.what;
}

TEST(TextRecords, PackingWritesItemNumbersAndTheCodesToStore)
{
    struct Case {
        const char* what;
        Bytes text;
        Positions pos;
        unsigned code1, code2;
        int result;
        std::vector<std::pair<size_t, uint8_t>> bytes; // expected bytes after packing
        unsigned stored1, stored2;
    };
    const Case cases[] = {
        {"single-byte item at 0, second code dropped", Text({{1, {'A'}}}), {{0}, {}}, 1, 0x81, 0, {{0, 1}, {1, 'A'}}, 1, 0},
        {"double-byte item at 0x20", Text({{0x22, {0x82, 0xA0}}}), {{}, {0x20}}, 0, 0x81, 0, {{0x20, 0}, {0x21, 1}}, 0, 0x81},
        {"third double-byte item", Text({}), {{}, {0xFF, 0xFF, 8}}, 2, 0x81, 0, {{8, 0}, {9, 3}}, 0, 0x81},
        {"first code 4", Text({}), {{}, {}}, 4, 0, 678, {}, 0, 0},
        {"second code 0x82", Text({}), {{}, {}}, 1, 0x82, 680, {}, 0, 0},
        {"byte 255 set", Text({{255, {1}}}), {{}, {}}, 1, 0, 8, {}, 0, 0},
        {"double-byte position 0xFD", Text({}), {{}, {0xFD}}, 0, 0x81, 8, {}, 0, 0},
        {"byte 254 set with a double-byte item", Text({{254, {1}}}), {{}, {0}}, 0, 0x81, 8, {}, 0, 0},
        {"single-byte position taken", Text({{4, {'x'}}}), {{4}, {}}, 1, 0, 8, {}, 0, 0},
        {"two items at one position", Text({}), {{6}, {5}}, 1, 0x81, 8, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes text = c.text;
        unsigned s1 = 99, s2 = 99;
        ASSERT_EQ(PackTrackText(text.data(), c.pos.single, c.pos.dbl, c.code1, c.code2, &s1, &s2), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(text, c.text) << c.what << ": a refused text stays as it was";
            continue;
        }
        for (const auto& [at, value] : c.bytes)
            EXPECT_EQ(text[at], value) << c.what << " byte " << at;
        EXPECT_EQ(s1, c.stored1) << c.what;
        EXPECT_EQ(s2, c.stored2) << c.what;
    }
}

TEST(TextRecords, ClassifyFindsShiftJisFirstBytes)
{
    const std::pair<std::string, int> cases[] = {
        {"abc", 1}, {"\xB1\xB2", 1}, {"a\x82\xA0", 2}, {"\xE0\x40", 2}, {"\xFD", 1}, {"", 1},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(ClassifyText(text.size(), reinterpret_cast<const uint8_t*>(text.data())), kind) << text;
}

TEST(TextRecords, ConversionToDoubleByteCodes)
{
    struct Case {
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {{0xB6, 0xDE}, {0xF9, 0xA2}},
        {{0xCA, 0xDF}, {0xF9, 0xC7}},
        {{0xCA, 0xDE}, {0xF9, 0xC6}},
        {{0xB3, 0xDE}, {0xF9, 0xEA}},
        {{0xB1, 0xDE}, {0xF9, 0x98}},
        {{0xB6, 0xDF}, {0xF9, 0xA1}},
        {{0xDE}, {}},
        {{0x41}, {0xF8, 0x61}},
        {{0x20}, {0xF8, 0x40}},
        {{0x5C}, {0xF8, 0xA5}},
        {{0x5E}, {0xF8, 0x7E}},
        {{0x5F}, {0xF8, 0x80}},
        {{0x7E}, {0xF8, 0x9F}},
        {{0x7F}, {}},
        {{0xA2}, {}},
        {{0xA3}, {}},
        {{0xA1, 0xDD}, {0xF8, 0x4E, 0xF9, 0xE9}},
        {{0x82, 0xA0, 0x41}, {0x82, 0xA0, 0xF8, 0x61}},
        {{0x95, 0x5C}, {0x95, 0x5C}},
        {{0x41, 0x82}, {0xF8, 0x61}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertedLength(c.in.size(), c.in.data()), c.out.size());
        Bytes dst(c.out.size() + 1, 0xEE);
        EXPECT_EQ(ConvertToDoubleByte(c.in.size(), c.in.data(), dst.size(), dst.data()), c.out.size());
        Bytes expected = c.out;
        expected.push_back(0);
        EXPECT_EQ(dst, expected);
    }
}

TEST(TextRecords, ConversionIsCutAtTheDestinationWithoutSplittingACode)
{
    const Bytes in = {0x41, 0x42, 0x43};
    Bytes dst(4, 0xEE);
    EXPECT_EQ(ConvertToDoubleByte(in.size(), in.data(), dst.size(), dst.data()), 2u);
    EXPECT_EQ(dst, (Bytes{0xF8, 0x61, 0x00, 0xEE}));
    Bytes one(1, 0xEE);
    EXPECT_EQ(ConvertToDoubleByte(in.size(), in.data(), one.size(), one.data()), 0u);
    EXPECT_EQ(one[0], 0);
}

} // namespace
} // namespace sdaudio
