// The model's compact text: every length either side of the in-place limit reads back whole and
// NUL-terminated, and copies, moves and assignments (from its own bytes too) keep their texts apart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/model/compact_text.h"

namespace core_title_test {
namespace {

using zov::CompactText;

// The texts of 14, 15 and 16 bytes straddle the in-place limit, and the one of 300 lies far beyond
// it.
std::vector<std::string> Texts()
{
    // The entry with an embedded NUL passes its length of 10, because a plain literal would stop
    // at the NUL and give 3 bytes.
    return {"",
            "a",
            std::string(14, 'b'),
            std::string(15, 'c'),  // the longest kept in place
            std::string(16, 'd'),
            std::string(300, 'e'),
            std::string("nul\0inside", 10),
            std::string(15, '\xFF'),
            "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x5E\x83\x43\x83\x67\x83\x8B"};
}

void ExpectText(const CompactText& text, const std::string& expected)
{
    EXPECT_EQ(text.View(), expected);
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(text.empty(), expected.empty());
    // For an empty text this reads index 0, so c_str() must point to a terminator even when there
    // is nothing to hold.
    EXPECT_EQ(text.c_str()[expected.size()], '\0');
    EXPECT_EQ(std::string(text.c_str(), text.size()), expected);
}

TEST(CompactTextTest, EveryLengthReadsBackWholeAndTerminated)
{
    ExpectText(CompactText(), "");
    for (const std::string& expected : Texts()) {
        SCOPED_TRACE(expected.size());
        ExpectText(CompactText(expected), expected);
    }
}

TEST(CompactTextTest, CopiesAndMovesKeepTheirTextsApart)
{
    for (const std::string& expected : Texts()) {
        SCOPED_TRACE(expected.size());
        CompactText original(expected);
        CompactText copy(original);
        // If the copy shared its bytes with the original, this assignment would show up in the
        // copy.
        original = "changed";
        ExpectText(copy, expected);
        CompactText moved(std::move(copy));
        ExpectText(moved, expected);
        ExpectText(copy, "");  // a moved-from text is empty
        // Forty bytes exceed the in-place limit, so the assignment has to replace a long text,
        // while "short" below covers a target kept in place.
        CompactText assigned(std::string(40, 'x'));
        assigned = moved;
        ExpectText(assigned, expected);
        CompactText moveAssigned("short");
        moveAssigned = std::move(assigned);
        ExpectText(moveAssigned, expected);
        ExpectText(original, "changed");
    }
}

TEST(CompactTextTest, AssignmentsReplaceAnyLengthWithAnyOtherAndClearEmpties)
{
    for (const std::string& before : Texts()) {
        for (const std::string& after : Texts()) {
            // Packs both lengths into one number: 15 replaced by 300 is traced as 15300.
            SCOPED_TRACE(before.size() * 1000 + after.size());
            CompactText text(before);
            text = after;
            ExpectText(text, after);
            const CompactText other(before);
            text = other;
            ExpectText(text, before);
        }
        CompactText text(before);
        text.clear();
        ExpectText(text, "");
    }
}

TEST(CompactTextTest, AssignmentFromItsOwnBytesAndToItselfKeepsTheText)
{
    for (const std::string& expected : Texts()) {
        SCOPED_TRACE(expected.size());
        CompactText text(expected);
        // The reference hides the self-assignment from compilers that warn about it.
        const CompactText& same = text;
        text = same;
        ExpectText(text, expected);
        CompactText& alias = text;
        text = std::move(alias);
        ExpectText(text, expected);
        if (!expected.empty()) {
            // The view points into the text being assigned, so its bytes must be read before they
            // are overwritten or freed. The 16-byte text shrinks to 15 here and crosses the
            // in-place limit. Empty texts are skipped because substr(1) would throw on them.
            text = text.View().substr(1);
            ExpectText(text, expected.substr(1));
        }
    }
}

}  // namespace
}  // namespace core_title_test
