// The picture cache: use order, eviction of the least recently used, no second decode on a hit, failed
// loads cached once, and cel references that take their text out.
#include <gtest/gtest.h>

#include <string>

#include "core/pictures/picture_cache.h"
#include "tests/core_pictures/picture_files.h"

namespace core_pictures_test {
namespace {

using namespace zov::pictures;

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ClearPictureCache(); }
    void TearDown() override { ClearPictureCache(); }

    // Texts that name no file: each load fails quickly, and is still a load.
    static std::string Missing(int i) { return "/nonexistent/picture-" + std::to_string(i) + ".png"; }
};

TEST_F(PictureCacheTest, TheHundredAndFirstInsertionDropsTheLeastRecentlyUsed)
{
    for (int i = 1; i <= 100; ++i)
        GetCachedPicture(nullptr, Missing(i), -1);
    EXPECT_EQ(CachedPictureCount(), 100u);
    GetCachedPicture(nullptr, Missing(1), -1);  // text 1 is now the most recent; text 2 the least
    const uint64_t loads = PictureCacheLoads();
    GetCachedPicture(nullptr, Missing(101), -1);
    EXPECT_EQ(CachedPictureCount(), 100u);
    EXPECT_EQ(PictureCacheLoads(), loads + 1);

    GetCachedPicture(nullptr, Missing(1), -1);
    EXPECT_EQ(PictureCacheLoads(), loads + 1) << "text 1 stayed";
    GetCachedPicture(nullptr, Missing(2), -1);
    EXPECT_EQ(PictureCacheLoads(), loads + 2) << "text 2 was dropped and loads again";
    EXPECT_EQ(CachedPictureCount(), 100u);
}

TEST_F(PictureCacheTest, AHitDoesNotDecodeAgainAndAFailedLoadIsCachedOnce)
{
    PictureFiles& files = PictureFiles::Shared();
    if (!files.ready)
        GTEST_SKIP() << "the outside picture tools are not installed: " << files.missing;
    const std::string path = files.Path("colour.jpg");
    const uint64_t loads = PictureCacheLoads();
    auto first = GetCachedPicture(nullptr, path, -1);
    auto second = GetCachedPicture(nullptr, path, -1);
    EXPECT_EQ(PictureCacheLoads(), loads + 1);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->HasBits());
    EXPECT_EQ(CachedPictureCount(), 1u);

    auto failed = GetCachedPicture(nullptr, Missing(0), -1);
    auto again = GetCachedPicture(nullptr, Missing(0), -1);
    EXPECT_FALSE(again->HasBits());
    EXPECT_EQ(failed, again);
    EXPECT_EQ(PictureCacheLoads(), loads + 2);

    // Letter case and separators make different texts.
    std::string upper = path;
    upper.replace(upper.size() - 3, 3, "JPG");
    GetCachedPicture(nullptr, upper, -1);
    std::string doubled = path;
    doubled.insert(doubled.rfind('/'), "/");
    EXPECT_TRUE(GetCachedPicture(nullptr, doubled, -1)->HasBits());
    EXPECT_EQ(CachedPictureCount(), 4u);
    EXPECT_EQ(PictureCacheLoads(), loads + 4);
}

TEST_F(PictureCacheTest, ACelReferenceTakesItsTextOutWhileUsersKeepTheirPicture)
{
    auto held = GetCachedPicture(nullptr, Missing(5), -1);
    GetCachedPicture(nullptr, Missing(6), -1);
    {
        CCelReference a(Missing(5));
        CCelReference copy(a);
        EXPECT_EQ(copy.Text(), Missing(5));
    }  // the first one out removes the entry; the second finds nothing to remove
    EXPECT_EQ(CachedPictureCount(), 1u);
    EXPECT_EQ(held->Path(), Missing(5));  // the user's handle still holds the picture
    EXPECT_FALSE(RemoveCachedPicture(Missing(5)));
    EXPECT_TRUE(RemoveCachedPicture(Missing(6)));
    EXPECT_EQ(CachedPictureCount(), 0u);
}

TEST_F(PictureCacheTest, ClearingAnswersHowManyThereWere)
{
    EXPECT_EQ(ClearPictureCache(), 0u);
    for (int i = 0; i < 3; ++i)
        GetCachedPicture(nullptr, Missing(i), -1);
    EXPECT_EQ(ClearPictureCache(), 3u);
    EXPECT_EQ(ClearPictureCache(), 0u);
}

}  // namespace
}  // namespace core_pictures_test
