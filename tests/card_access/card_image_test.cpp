// A file system image made by mkfs.fat, written through the library sector by sector, arrives intact
// on the card and passes fsck.fat.
#include "card_reader_rig.h"
#include "tests/support/outside_tool.h"

#include <cstdio>
#include <fstream>

namespace cardtest {
namespace {

using CardImage = CardReaderRig;

TEST_F(CardImage, MkfsImageWrittenThroughTheLibraryIsIdenticalAndClean)
{
    constexpr uint64_t kSectors = 8192;   // 4 MB, FAT12
    std::string fsImage = Temp("mkfs.img").string();
    ASSERT_EQ(test_support::RunTool("mkfs.fat -C -F 12 -n ORVELLA -i 1234ABCD " + fsImage + " " + std::to_string(kSectors / 2) +
                  " >/dev/null"), 0);
    std::ifstream in(fsImage, std::ios::binary);
    std::vector<uint8_t> fs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(fs.size(), kSectors * 512);

    Reader& reader = AddReader('E', kSectors);
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    // Uneven chunks, so that both full and partial requests are exercised.
    for (uint64_t first = 0; first < kSectors;) {
        WORD count = WORD(std::min<uint64_t>(first % 3 == 0 ? 64 : 17, kSectors - first));
        ASSERT_EQ(DDWritePT(fs.data() + first * 512, count, DWORD(first), handle), DD_OK) << "sector " << first;
        first += count;
    }
    EXPECT_EQ(DDFini(handle), DD_OK);

    EXPECT_TRUE(ReadImage(reader) == fs) << "the card image differs from what was written";
    EXPECT_EQ(test_support::RunTool("fsck.fat -n " + reader.image + " >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace cardtest
