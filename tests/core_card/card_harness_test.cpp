// The card harnesses (card-list, card-checkout) on an image that holds no FAT12 or FAT16 volume: they
// refuse it with a message and a failing exit code instead of waiting for a card the device layer never
// announces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/platform/fat/card_image.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Harness(const char* name)
{
    const char* bin = std::getenv("ORVELLA_BIN_DIR");
    const std::string path = bin != nullptr ? std::string(bin) + "/../bench/" + name : "";
    return !path.empty() && access(path.c_str(), X_OK) == 0 ? path : std::string();
}

std::string RandomBytes(size_t size)
{
    std::mt19937 generator(20261217);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

TEST(CardHarnesses, RefuseAnImageWithoutAFatVolumeAtOnce)
{
    if (Harness("card-list").empty() || Harness("card-checkout").empty())
        GTEST_SKIP() << "the card harnesses are built with the benchmarks, which sanitizer builds leave out";
    if (!test_support::HaveTool("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat makes the image that is cut";
    test_support::TempFolder folder("card-harness");
    const fat_test::CardImage whole(16, 16 * 1024, "CARD");
    const struct {
        const char* name;
        std::string bytes;
    } images[] = {
        {"empty", ""},
        {"cut", fat_test::ReadWholeFile(whole.Path()).substr(0, 1024 * 1024)}, // the file system runs on past its end
        {"random", RandomBytes(1024 * 1024)},
    };
    const std::string content = folder.File("title.sdi");
    fat_test::WriteWholeFile(content, "");
    for (const auto& image : images) {
        const std::string path = folder.File(std::string(image.name) + ".img");
        fat_test::WriteWholeFile(path, image.bytes);
        const std::vector<std::vector<std::string>> runs = {{Harness("card-list"), path},
                                                            {Harness("card-checkout"), path, content}};
        for (const std::vector<std::string>& run : runs) {
            SCOPED_TRACE(std::string(image.name) + " image, " + run[0]);
            const fat_test::ToolResult result = fat_test::RunTool(run);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.output.find("no FAT12 or FAT16 volume"), std::string::npos) << result.output;
        }
    }
}

} // namespace
