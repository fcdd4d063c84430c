// Bitmap memory is zero when handed out, also when it is a block another picture had before, and
// blocks alive at once never share memory.
#include "core/pictures/zeroed_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using zov::pictures::ZeroedBlock;

bool AllZero(const ZeroedBlock& block)
{
    return std::all_of(block.data(), block.data() + block.size(), [](uint8_t b) { return b == 0; });
}

// Each case allocates, fills and returns a block, then asks again with a size that may get the
// same memory back. The sizes cover equal, shrinking (3 MiB, then 2.5 MiB) and growing (2.5 MiB,
// then 3.5 MiB) requests.
TEST(ZeroedBlock, AReusedBlockIsZeroAgain)
{
    const struct {
        const char* what;
        size_t first, second;
    } cases[] = {
        {"small", 1000, 1000},
        {"a full-screen picture again", 1280u * 720u * 3u + 40u, 1280u * 720u * 3u + 40u},
        {"a smaller picture in the same mapping", 3u << 20, (5u << 20) / 2},
        {"a larger picture in the same mapping", (5u << 20) / 2, (7u << 20) / 2},
        {"whole huge pages", 4u << 20, 4u << 20},
    };
    for (const auto& c : cases) {
        ZeroedBlock block;
        ASSERT_TRUE(block.Allocate(c.first)) << c.what;
        ASSERT_TRUE(AllZero(block)) << c.what;
        // Without this non-zero fill, memory that was never cleared could still pass the second
        // check.
        std::memset(block.data(), 0xA5, block.size());
        block.Reset();
        ASSERT_TRUE(block.Allocate(c.second)) << c.what;
        // AllZero looks at size() bytes only, so a wrong size would narrow the check below.
        ASSERT_EQ(block.size(), c.second) << c.what;
        EXPECT_TRUE(AllZero(block)) << c.what;
    }
}

TEST(ZeroedBlock, BlocksAliveAtOnceAreApart)
{
    constexpr size_t size = 3u << 20;
    {
        // Give some back first, so that the next ones may come from the given back.
        std::vector<std::unique_ptr<ZeroedBlock>> earlier(6);
        for (auto& block : earlier) {
            block = std::make_unique<ZeroedBlock>();
            ASSERT_TRUE(block->Allocate(size));
        }
    }
    // Eight blocks follow the six returned when the vector above went out of scope, so reused and
    // additional memory can both turn up.
    std::vector<std::unique_ptr<ZeroedBlock>> blocks(8);
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = std::make_unique<ZeroedBlock>();
        ASSERT_TRUE(blocks[i]->Allocate(size));
        ASSERT_TRUE(AllZero(*blocks[i])) << i;
        std::memset(blocks[i]->data(), static_cast<int>(i + 1), size);
    }
    // Checked only after the last fill: had two blocks shared bytes, the later value would show in
    // the earlier block.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(std::all_of(blocks[i]->data(), blocks[i]->data() + size,
                                [i](uint8_t b) { return b == static_cast<uint8_t>(i + 1); }))
            << i;
}

}  // namespace
