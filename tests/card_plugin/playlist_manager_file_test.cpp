// The playlist manager's layout for a new card and the checks that refuse a damaged file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "tests/card_plugin/card_builder.h"

namespace sdaudio {
namespace {

TEST(PlaylistManagerFile, NewCardImageHasIdentifiersConstantsAndTheFreePoolInOrder)
{
    std::vector<uint8_t> image(kPlmImageSize);
    InitNewPlaylistManager(image.data());
    EXPECT_EQ(PlaylistManagerFileSize(image.data()), 2560u);
    EXPECT_EQ(0, std::memcmp(image.data(), "A1\0\0SD-AUDIO", 12));
    EXPECT_EQ(be::Load16(&image[12]), 16);
    EXPECT_EQ(be::Load16(&image[28]), 1);
    EXPECT_EQ(0, std::memcmp(&image[36], "A2", 2));
    EXPECT_EQ(be::Load16(&image[48]), 1);
    for (size_t off : {14u, 32u, 40u, 44u, 52u, 54u})
        EXPECT_EQ(be::Load16(&image[off]), 0) << "offset " << off;
    // Free entries are 0xA000 plus a number that is one above the position: position 0 holds
    // 0xA001, and position 998 holds 0xA000 + 999 = 0xA3E7.
    EXPECT_EQ(be::Load16(&image[512]), 0xA001);
    EXPECT_EQ(be::Load16(&image[512 + 2 * 998]), 0xA3E7);
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(IndexEntry(image.data(), i), 0xA000 + i + 1);
    // The 999 two-byte entries start at 512 and end at 512 + 1,998 = 2,510; the rest of the image
    // is padding and unused playlist space.
    for (size_t i = 2510; i < kPlmImageSize; ++i)
        ASSERT_EQ(image[i], 0) << "byte " << i;
    EXPECT_EQ(CheckPlaylistManager(image.data(), 2560), kSdOk);
}

TEST(PlaylistManagerFile, FileSizeFollowsThePlaylistCount)
{
    CardBuilder card;
    EXPECT_EQ(card.PlmFile().size(), 2560u);
    // An empty playlist still takes a full 512-byte record, so the file grows from 2,560 to 3,072
    // bytes.
    card.AddPlaylist({});
    EXPECT_EQ(card.PlmFile().size(), 3072u);
}

struct DamagedPlm {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // The length told to the check. The image is not cut to it, so a short file is simulated by
    // the number alone.
    size_t bytesRead;
    int expected;
};

TEST(PlaylistManagerFile, ChecksRefuseDamagedFiles)
{
    // Offset 14 holds the playlist count, 32 the track count and 40 the used entries. The length
    // passed with 100 playlists, 53,248, is 2,560 + 99 × 512, the size of a file with 99.
    const DamagedPlm cases[] = {
        {"intact", [](auto&) {}, 2560, kSdOk},
        {"one byte short", [](auto&) {}, 2559, kSdInvalidFile},
        {"wrong A1", [](auto& b) { b[1] = '2'; }, 2560, kSdInvalidFile},
        {"wrong format name", [](auto& b) { b[11] = 'X'; }, 2560, kSdInvalidFile},
        {"wrong A2", [](auto& b) { b[36] = 'B'; }, 2560, kSdInvalidFile},
        {"100 playlists", [](auto& b) { be::Store16(&b[14], 100); }, 53248, kSdInvalidFile},
        {"playlist without A3", [](auto& b) { be::Store16(&b[14], 1); }, 3072, kSdInvalidFile},
        {"1000 tracks", [](auto& b) { be::Store16(&b[32], 1000); }, 2560, kSdInvalidFile},
        {"1000 used entries", [](auto& b) { be::Store16(&b[40], 1000); }, 2560, kSdInvalidFile},
        {"track count without tracks", [](auto& b) { be::Store16(&b[32], 1); }, 2560, kSdInvalidFile},
        {"used count without parts", [](auto& b) { be::Store16(&b[40], 1); }, 2560, kSdInvalidFile},
        {"used entry behind a free one",
         [](auto& b) {
             // Position 0 free, position 1 a track: the counts agree but the order does not.
             SetIndexEntry(b.data(), 1, MakeIndexEntry(2, kOnlyPart));
             // Both counts are 1 and match the single whole-track entry, so the free entry ahead
             // of it is the only thing wrong.
             be::Store16(&b[32], 1);
             be::Store16(&b[40], 1);
         },
         2560, kSdInvalidFile},
        {"kind 6 entry counts neither as used nor as free",
         [](auto& b) { SetIndexEntry(b.data(), 998, MakeIndexEntry(999, 6)); }, 2560, kSdOk},
        {"middle part counts as used but not as a track",
         [](auto& b) {
             SetIndexEntry(b.data(), 0, MakeIndexEntry(1, kFirstPart));
             SetIndexEntry(b.data(), 1, MakeIndexEntry(2, kLastPart));
             // The first part stands for the track and the last part adds only a used entry, which
             // gives one track and two used entries.
             be::Store16(&b[32], 1);
             be::Store16(&b[40], 2);
         },
         2560, kSdOk},
    };
    for (const auto& c : cases) {
        // Each case damages a newly made image, so the rows are independent of each other and of
        // their order.
        std::vector<uint8_t> image(kPlmImageSize);
        InitNewPlaylistManager(image.data());
        c.damage(image);
        EXPECT_EQ(CheckPlaylistManager(image.data(), c.bytesRead), c.expected) << c.what;
    }
}

} // namespace
} // namespace sdaudio
