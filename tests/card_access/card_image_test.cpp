// A file system image made by mkfs.fat, written through the library sector by sector, arrives intact
// on the card and passes fsck.fat.
#include "card_reader_rig.h"
#include "tests/support/outside_tool.h"

namespace cardtest {
namespace {

using CardImage = CardReaderRig;

TEST_F(CardImage, MkfsImageWrittenThroughTheLibraryIsIdenticalAndClean)
{
    constexpr uint64_t kSectors = 8192;   // 4 MB, FAT12
    std::vector<uint8_t> fs = MakeFatImage(kSectors);
    ASSERT_EQ(fs.size(), kSectors * 512);

    Reader& reader = AddReader('E', kSectors);
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    ASSERT_NO_FATAL_FAILURE(WriteInChunks(fs, handle));
    EXPECT_EQ(DDFini(handle), DD_OK);

    EXPECT_TRUE(ReadImage(reader) == fs) << "the card image differs from what was written";
    EXPECT_EQ(test_support::RunTool("fsck.fat -n " + reader.image + " >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace cardtest
