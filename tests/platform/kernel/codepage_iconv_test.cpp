// The layer's code page 932 and UTF-8 conversions must answer exactly what iconv's "CP932" and "UTF-8"
// answer for every text, as when the layer asked iconv for each text. These cases hold them to iconv over
// every single byte, every byte pair and every UTF-16 code unit, in both directions, alone and inside a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/kernel/iconv_reference.h"

namespace {

template <typename Text>
std::string Hex(const Text& text) {
    std::string out;
    char digits[8];
    for (const auto c : text) {
        std::snprintf(digits, sizeof digits, "%0*X ", static_cast<int>(sizeof c * 2),
                      static_cast<unsigned>(static_cast<std::make_unsigned_t<decltype(c)>>(c)));
        out += digits;
    }
    return out;
}

template <typename Result>
std::string Describe(const std::optional<Result>& result) {
    return result ? Hex(*result) : "(refused)";
}

// Collects the texts whose conversions differ from iconv's; a failure lists the first few.
class Differences {
public:
    template <typename Input, typename Result>
    void Check(const char* what, const Input& input, const std::optional<Result>& ours,
               const std::optional<Result>& library) {
        if (ours == library) return;
        if (++count_ <= 8) {
            listed_ += std::string(what) + " of " + Hex(input) + ": " + Describe(ours) + "where iconv gives " +
                       Describe(library) + "\n";
        }
    }
    int Count() const { return count_; }
    const std::string& Listed() const { return listed_; }

private:
    int count_ = 0;
    std::string listed_;
};

// MultiByteToWideChar with room for a unit a byte, which converts in the caller's buffer; strict, so that
// a refused text fails.
std::optional<std::u16string> Win32ToUtf16(const std::string& text) {
    std::u16string wide(text.size() + 1, u'\0');
    const int written = MultiByteToWideChar(CP_SJIS, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                            wide.data(), static_cast<int>(text.size()));
    if (written <= 0 && !text.empty()) return std::nullopt;
    wide.resize(static_cast<size_t>(std::max(written, 0)));
    return wide;
}

void CheckCp932Text(Differences& differences, const std::string& text) {
    differences.Check("932 to UTF-16", text, platform::text::ToUtf16(text, CP_SJIS),
                      iconv_reference::ToUtf16(text, "CP932"));
    differences.Check("932 to UTF-16 by MultiByteToWideChar", text, Win32ToUtf16(text),
                      iconv_reference::ToUtf16(text, "CP932"));
    differences.Check("932 to UTF-8", text, platform::text::Cp932ToUtf8(text),
                      iconv_reference::Convert("UTF-8", "CP932", text));
}

void CheckUtf16Text(Differences& differences, const std::u16string& wide) {
    differences.Check("UTF-16 to 932", wide, platform::text::FromUtf16(wide, CP_SJIS),
                      iconv_reference::FromUtf16(wide, "CP932"));
    differences.Check("UTF-16 to UTF-8", wide, platform::text::FromUtf16(wide, CP_UTF8),
                      iconv_reference::FromUtf16(wide, "UTF-8"));
}

void CheckUtf8Text(Differences& differences, const std::string& text) {
    differences.Check("UTF-8 to UTF-16", text, platform::text::ToUtf16(text, CP_UTF8),
                      iconv_reference::ToUtf16(text, "UTF-8"));
    differences.Check("UTF-8 to 932", text, platform::text::Utf8ToCp932(text),
                      iconv_reference::Convert("CP932", "UTF-8", text));
}

const std::string kKatakanaA = "\x83\x41";  // ア, before each case so that it also starts mid-text

// Runs first in this file, so that in a fresh process the threads meet rows nobody has built yet.
TEST(Cp932MatchesIconv, ThreadsConvertingAtOnceWhileTheRowsAreBuiltGetIconvsAnswers) {
    // Kanji rows: lead bytes 0xE0-0xEA one way, code units U+6000-U+9FFF the other.
    std::string kanji;
    for (unsigned lead = 0xE0; lead <= 0xEA; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
            if (iconv_reference::ToUtf16(pair, "CP932")) kanji += pair;
        }
    }
    std::u16string wide;
    for (char16_t unit = 0x6000; unit < 0xA000; ++unit) {
        if (iconv_reference::FromUtf16(std::u16string(1, unit), "CP932")) wide += unit;
    }
    const auto decoded = iconv_reference::ToUtf16(kanji, "CP932");
    const auto encoded = iconv_reference::FromUtf16(wide, "CP932");
    ASSERT_TRUE(decoded && encoded);

    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            wrong[t] += platform::text::ToUtf16(kanji, CP_SJIS) != decoded;
            wrong[t] += platform::text::FromUtf16(wide, CP_SJIS) != encoded;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Cp932MatchesIconv, EverySingleByteAndBytePairDecodesAsIconvDecodesIt) {
    Differences differences;
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        CheckCp932Text(differences, single);
        CheckCp932Text(differences, kKatakanaA + single + "x");
        for (unsigned second = 0; second < 256; ++second) {
            const std::string pair = single + static_cast<char>(second);
            CheckCp932Text(differences, pair);
            CheckCp932Text(differences, kKatakanaA + pair + "x");
        }
    }
    EXPECT_EQ(differences.Count(), 0) << differences.Listed();
}

TEST(Cp932MatchesIconv, EveryUtf16CodeUnitEncodesAsIconvEncodesIt) {
    Differences differences;
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::u16string wide(1, static_cast<char16_t>(unit));
        CheckUtf16Text(differences, wide);
        CheckUtf16Text(differences, u"ア" + wide + u"x");
        // Through UTF-8 as well, for the code units UTF-8 can carry.
        if (auto utf8 = iconv_reference::FromUtf16(wide, "UTF-8")) CheckUtf8Text(differences, "a" + *utf8 + "b");
    }
    EXPECT_EQ(differences.Count(), 0) << differences.Listed();
}

TEST(Cp932MatchesIconv, SurrogatesPairedOrAloneConvertAsIconvConvertsThem) {
    Differences differences;
    const std::u16string cases[] = {
        u"\xD800\xDC00", u"\xDBFF\xDFFF", u"\xD83C\xDFB5", u"a\xD800", u"\xDC00" u"a", u"\xD800" u"a",
        u"\xDC00\xD800", u"\xD800\xD800\xDC00", u"\x3042\xD83C\xDFB5\x3044",
    };
    for (const std::u16string& wide : cases) CheckUtf16Text(differences, wide);
    for (char16_t unit = 0xD800; unit < 0xE000; ++unit) {
        CheckUtf16Text(differences, {0xD800, unit});
        CheckUtf16Text(differences, {unit, 0xDC00});
        CheckUtf16Text(differences, {unit, u'A'});
    }
    EXPECT_EQ(differences.Count(), 0) << differences.Listed();
}

// Runs of ASCII are copied a word at a time: a character outside ASCII at each place of a word, and runs
// ending at each length before and after it (0x00, 0x5C and 0x7E among them), must still read as iconv
// reads them, whatever the character is (valid, refused, cut short, or left to iconv).
TEST(Cp932MatchesIconv, AsciiRunsOfEveryLengthAroundOtherCharactersConvertAsIconvConvertsThem) {
    const std::string ascii = std::string("a\\~\x7F", 4) + '\0' + "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZbcdefghij";
    const auto run = [&](size_t length, size_t from) { return ascii.substr(from % 5, length); };
    const std::string cp932Pieces[] = {"\x83\x41", "\xB1", "\x80", "\xA0", "\x81\x20", "\x83"};
    const std::u16string utf16Pieces[] = {u"\x30A2", u"\x0080", u"\x0100", u"\xFF71", u"\xD83C\xDFB5", u"\xDC00"};
    const std::string utf8Pieces[] = {"\xE3\x82\xA2", "\xC2\x80", "\xF0\x9F\x8E\xB5", "\x80", "\xE3\x82"};
    Differences differences;
    for (size_t before = 0; before <= 33; ++before) {
        for (size_t after = 0; after <= 33; ++after) {
            for (const std::string& piece : cp932Pieces) {
                CheckCp932Text(differences, run(before, after) + piece + run(after, before));
                CheckCp932Text(differences, piece + run(before, after) + piece + run(after, before) + piece);
            }
            for (const std::u16string& piece : utf16Pieces) {
                const std::string left = run(before, after);
                const std::string right = run(after, before);
                const std::u16string wideLeft(left.begin(), left.end());
                const std::u16string wideRight(right.begin(), right.end());
                CheckUtf16Text(differences, wideLeft + piece + wideRight);
                CheckUtf16Text(differences, piece + wideLeft + piece + wideRight + piece);
            }
            for (const std::string& piece : utf8Pieces) {
                CheckUtf8Text(differences, run(before, after) + piece + run(after, before));
                CheckUtf8Text(differences, piece + run(before, after) + piece + run(after, before) + piece);
            }
        }
    }
    EXPECT_EQ(differences.Count(), 0) << differences.Listed();
}

TEST(Utf8MatchesIconv, EveryShortSequenceDecodesAsIconvDecodesIt) {
    Differences differences;
    // Third and fourth bytes that sit on each boundary of the forms' ranges.
    const unsigned char boundaries[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                        0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xFF};
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        CheckUtf8Text(differences, single);
        for (unsigned second = 0; second < 256; ++second) {
            const std::string pair = single + static_cast<char>(second);
            CheckUtf8Text(differences, pair);
            if (first < 0xC0) continue;
            for (const unsigned char third : boundaries) {
                CheckUtf8Text(differences, pair + static_cast<char>(third));
                if (first < 0xF0 || (third != 0x80 && third != 0xBF && third != 0x41)) continue;
                for (const char fourth : {'\x80', '\xBF', '\x41'}) CheckUtf8Text(differences, pair + static_cast<char>(third) + fourth);
            }
        }
    }
    EXPECT_EQ(differences.Count(), 0) << differences.Listed();
}

}  // namespace
