// The model's text maps against std::map, the order they must keep: ascending unsigned byte order,
// one value per tag with the last one set winning, whatever the order and number of tags set and
// however reads interleave with the setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/model/text_map.h"

namespace core_title_test {
namespace {

using zov::CompactText;
using zov::TextMap;

// The map's entries, in its order.
std::vector<std::pair<std::string, std::string>> Entries(const TextMap& map)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < map.size(); ++i)
        entries.emplace_back(map[i].tag.View(), map[i].value.View());
    return entries;
}

std::vector<std::pair<std::string, std::string>> Entries(const std::map<std::string, std::string>& map)
{
    return {map.begin(), map.end()};
}

TEST(SortedTextMapTest, TagsAreOrderedByUnsignedBytesCaseSensitivelyAndAPrefixFirst)
{
    TextMap map;
    for (const char* tag : {"b", "\x82\xA0", "B", "ab", "a", "A", "\x7F", "a b", "NAME", "ARTIST"})
        map.Set(tag, CompactText(std::string("v") + tag));
    const std::vector<std::string> expected = {"A", "ARTIST", "B", "NAME", "a", "a b", "ab", "b", "\x7F", "\x82\xA0"};
    ASSERT_EQ(map.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(map[i].tag.View(), expected[i]) << i;
        EXPECT_EQ(map[i].value.View(), "v" + expected[i]) << i;
    }
}

TEST(SortedTextMapTest, SettingATagAgainReplacesItsValueAndFindAnswersOnlySetTags)
{
    TextMap map;
    EXPECT_EQ(map.Find("NAME"), nullptr);
    map.Set("NAME", CompactText("one"));
    map.Set("ARTIST", CompactText("someone"));
    map.Set("NAME", CompactText("two"));
    map.Set("", CompactText("empty tag"));
    ASSERT_EQ(map.size(), 3u);
    ASSERT_NE(map.Find("NAME"), nullptr);
    EXPECT_EQ(map.Find("NAME")->value.View(), "two");
    EXPECT_EQ(map.Find("")->value.View(), "empty tag");
    EXPECT_EQ(map.Find("name"), nullptr);
    EXPECT_EQ(map.Find("NAMES"), nullptr);
    EXPECT_EQ(map.Find("NAM"), nullptr);
}

// Tags in ascending, descending and shuffled order, with repeats, in maps small enough to be sorted
// in place and large enough to hold tags back for a merge; the map is read after every `readEvery`
// settings (never, for 0), and must match std::map after each read and at the end.
TEST(SortedTextMapTest, AnyOrderOfSettingsAndReadsEndsAsStdMapDoes)
{
    struct Case {
        const char* order;
        size_t count;
        size_t readEvery;
    };
    const Case cases[] = {
        {"ascending", 200, 0},  {"descending", 200, 0}, {"shuffled", 20, 0},   {"shuffled", 200, 0},
        {"shuffled", 2000, 0},  {"shuffled", 2000, 7},  {"descending", 500, 1}, {"repeats", 1000, 0},
        {"repeats", 1000, 13},  {"ascending", 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + std::to_string(c.count) + " read every " +
                     std::to_string(c.readEvery));
        std::mt19937 random(static_cast<uint32_t>(c.count + c.readEvery));
        std::vector<size_t> keys(c.count);
        for (size_t i = 0; i < c.count; ++i)
            keys[i] = std::string(c.order) == "descending" ? c.count - i : i;
        if (std::string(c.order) == "shuffled")
            std::shuffle(keys.begin(), keys.end(), random);
        if (std::string(c.order) == "repeats")
            for (size_t& key : keys)
                key = random() % 40;
        TextMap map;
        std::map<std::string, std::string> expected;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string tag = "TAG" + std::to_string(keys[i]);
            const std::string value = std::to_string(i) + std::string(i % 20, '*');
            map.Set(tag, CompactText(value));
            expected[tag] = value;
            if (c.readEvery != 0 && i % c.readEvery == 0) {
                ASSERT_EQ(Entries(map), Entries(expected)) << "after setting " << i;
                const std::string probe = "TAG" + std::to_string(keys[i / 2]);
                ASSERT_NE(map.Find(probe), nullptr);
                EXPECT_EQ(map.Find(probe)->value.View(), expected[probe]);
            }
        }
        EXPECT_EQ(Entries(map), Entries(expected));
        for (const auto& [tag, value] : expected) {
            const TextMap::Entry* found = map.Find(tag);
            ASSERT_NE(found, nullptr) << tag;
            EXPECT_EQ(found->value.View(), value);
        }
    }
}

TEST(SortedTextMapTest, LabelledEntriesKeepLabelAndTextTogether)
{
    zov::LabelledTextMap map;
    map.Set("LYRICS", {CompactText("first"), CompactText("la la")});
    map.Set("COMMENT", {CompactText("note"), CompactText(std::string(100, 'n'))});
    map.Set("LYRICS", {CompactText("second"), CompactText("lo lo")});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].tag.View(), "COMMENT");
    EXPECT_EQ(map[0].value.text.View(), std::string(100, 'n'));
    EXPECT_EQ(map[1].value.label.View(), "second");
    EXPECT_EQ(map[1].value.text.View(), "lo lo");
}

}  // namespace
}  // namespace core_title_test
