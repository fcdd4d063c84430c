// The model's compact vector against std::vector: inserts anywhere (growing on the way), erases of any
// range, clearing and moving keep the same items in the same order, for plain pointers and for texts
// that own heap blocks (the sanitizer build checks that none is lost or freed twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/model/compact_text.h"
#include "core/model/compact_vector.h"

namespace core_title_test {
namespace {

using zov::CompactText;
using zov::CompactVector;

std::vector<std::string> Items(const CompactVector<CompactText>& vector)
{
    std::vector<std::string> items;
    for (const CompactText& text : vector)
        items.emplace_back(text.View());
    return items;
}

TEST(CompactVectorTest, ANewVectorIsEmptyAndTakesOnePointer)
{
    const CompactVector<int*> vector;
    EXPECT_EQ(sizeof vector, sizeof(void*));
    EXPECT_TRUE(vector.empty());
    EXPECT_EQ(vector.size(), 0u);
    EXPECT_EQ(vector.begin(), vector.end());
    EXPECT_TRUE(std::span<int* const>(vector).empty());
}

TEST(CompactVectorTest, InsertsAndErasesAnywhereMatchStdVector)
{
    std::mt19937 random(7);
    CompactVector<CompactText> vector;
    std::vector<std::string> expected;
    for (int step = 0; step < 3000; ++step) {
        const size_t size = expected.size();
        const uint32_t action = random() % 10;
        if (action < 6 || size == 0) {
            const size_t at = random() % (size + 1);
            // Short texts stay in place, long ones own a block.
            const std::string text = std::to_string(step) + std::string(random() % 2 ? 20 : 0, '#');
            EXPECT_EQ(vector.insert(vector.begin() + at, CompactText(text))->View(), text);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), text);
        } else if (action < 9) {
            const size_t first = random() % size;
            const size_t last = first + random() % (std::min<size_t>(size - first, 5) + 1);
            vector.erase(vector.begin() + first, vector.begin() + last);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(first),
                           expected.begin() + static_cast<std::ptrdiff_t>(last));
        } else if (step % 7 == 0) {
            vector.clear();
            expected.clear();
        } else {
            vector.push_back(CompactText("end"));
            expected.push_back("end");
        }
        ASSERT_EQ(Items(vector), expected) << "step " << step;
    }
}

TEST(CompactVectorTest, MovesHandTheItemsOverAndLeaveTheSourceEmpty)
{
    CompactVector<CompactText> vector;
    for (const char* text : {"one", "two", "a text too long to be kept in place"})
        vector.push_back(CompactText(text));
    CompactVector<CompactText> moved(std::move(vector));
    EXPECT_TRUE(vector.empty());  // a moved-from vector is empty
    const std::vector<std::string> expected = {"one", "two", "a text too long to be kept in place"};
    EXPECT_EQ(Items(moved), expected);
    CompactVector<CompactText> assigned;
    assigned.push_back(CompactText("replaced"));
    assigned = std::move(moved);
    EXPECT_EQ(Items(assigned), expected);
    EXPECT_EQ(assigned.front().View(), "one");
    EXPECT_EQ(assigned.back().View(), expected.back());
    assigned.erase(assigned.begin(), assigned.end());
    EXPECT_TRUE(assigned.empty());
    assigned.push_back(CompactText("again"));
    EXPECT_EQ(Items(assigned), std::vector<std::string>{"again"});
}

}  // namespace
}  // namespace core_title_test
