// The picture manager's entry rules and reference counting, and the .SP1 header and link rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

namespace sdaudio {
namespace {

// Gives each caller an image of its own, so an entry or count set in one case can't reach the
// next. The buffer has the full image size because the picture manager functions work on a raw
// pointer.
std::vector<uint8_t> NewPom()
{
    std::vector<uint8_t> image(kPomImageSize);
    InitNewPictureManager(image.data());
    return image;
}

TEST(PictureManagerFile, NewCardHoldsOnlyItsIdentifier)
{
    const std::vector<uint8_t> image = NewPom();
    EXPECT_EQ(0, std::memcmp(image.data(), "A6", 2));
    // Starts at 2, right behind the identifier. Zeros everywhere else mean no picture entries and
    // a count of 0, a pair that the check accepts.
    for (size_t i = 2; i < image.size(); ++i)
        ASSERT_EQ(image[i], 0) << i;
    EXPECT_EQ(CheckPictureManager(image.data(), kPomImageSize), kSdOk);
}

TEST(PictureManagerFile, EntryRulesOnReading)
{
    struct Case {
        const char* what;
        // Bits 15-14 hold the state and the low bits the number of uses: 0x4002 is state 01 with
        // two uses. State 00 must carry no uses, which is why 0x0005 is refused.
        uint16_t entry; // the entry of picture 3
        // Has to equal the number of entries in state 01, attached or not: 0x4000 has no uses and
        // still counts as 1.
        unsigned count;
        // The length told to the check; the image itself keeps its full size. 2,047 is one byte
        // less than the 2,048 of the other rows.
        size_t bytes;
        int expected;
    };
    const Case cases[] = {
        {"used, attached to two tracks", 0x4002, 1, 2048, kSdOk},
        {"added but not attached", 0x4000, 1, 2048, kSdOk},
        {"not produced (bits 15-14 = 10) is ignored", 0x8005, 0, 2048, kSdOk},
        {"not produced (bits 15-14 = 11) is ignored", 0xC001, 0, 2048, kSdOk},
        {"use count without the in-use bit", 0x0005, 0, 2048, kSdInvalidFile},
        {"1,099 uses", 0x4000 | 1099, 1, 2048, kSdOk},
        {"1,100 uses", 0x4000 | 1100, 1, 2048, kSdInvalidFile},
        {"count differs from the used entries", 0x4001, 2, 2048, kSdInvalidFile},
        {"count above 999", 0, 1000, 2048, kSdInvalidFile},
        {"short file", 0, 0, 2047, kSdInvalidFile},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = NewPom();
        SetPictureEntry(image.data(), 3, c.entry);
        be::Store16(&image[pom::kCount], uint16_t(c.count));
        EXPECT_EQ(CheckPictureManager(image.data(), c.bytes), c.expected) << c.what;
    }
    std::vector<uint8_t> image = NewPom();
    image[1] = '7';
    EXPECT_EQ(CheckPictureManager(image.data(), kPomImageSize), kSdInvalidFile) << "wrong identifier";
}

TEST(PictureManagerFile, ReferenceCountingKeepsTheCountAndItsHighBits)
{
    std::vector<uint8_t> image = NewPom();
    // The count is the low ten bits, so 0xFC00 means a count of 0 with all six upper bits set.
    // Adding a picture must give 0xFC01, while PictureCount masks the upper bits off and returns
    // 1.
    be::Store16(&image[pom::kCount], 0xFC00); // bits 15-10 belong to someone else
    AddPictureEntry(image.data(), 7);
    EXPECT_EQ(PictureEntry(image.data(), 7), 0x4000);
    EXPECT_EQ(be::Load16(&image[pom::kCount]), 0xFC01);
    EXPECT_EQ(AttachPictureUse(image.data(), 7), 1u);
    EXPECT_EQ(AttachPictureUse(image.data(), 7), 2u);
    EXPECT_EQ(PictureEntry(image.data(), 7), 0x4002);
    EXPECT_EQ(DetachPictureUse(image.data(), 7), 1u);
    EXPECT_EQ(PictureEntry(image.data(), 7), 0x4001);
    EXPECT_EQ(PictureCount(image.data()), 1u);
    // Detaching the last use drops the whole entry: 0x4001 becomes 0 rather than 0x4000, and the
    // count goes down with it.
    EXPECT_EQ(DetachPictureUse(image.data(), 7), 0u);
    EXPECT_EQ(PictureEntry(image.data(), 7), 0);
    EXPECT_EQ(be::Load16(&image[pom::kCount]), 0xFC00);
    AddPictureEntry(image.data(), 8);
    // Picture 8 was added but never attached, so it is taken out by deletion instead of by a last
    // detach.
    DeletePictureEntry(image.data(), 8);
    EXPECT_EQ(PictureEntry(image.data(), 8), 0);
    EXPECT_EQ(PictureCount(image.data()), 0u);
}

TEST(PictureManagerFile, Sp1HeaderNeedsItsMarkerAndEightBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int expected;
        bool link;
        uint32_t length;
    };
    // The length is big-endian in bytes 4-7: 00 00 01 0B is 267. That row passes just eight bytes,
    // so the stated length is not held against the bytes given.
    const Case cases[] = {
        {{0xFF, 0xE0, 0, 0, 0, 0, 0, 8}, kSdOk, false, 8},
        {{0xFF, 0xE0, 9, 1, 0, 0, 1, 0x0B}, kSdOk, true, 267},
        {{0xFF, 0xE1, 0, 0, 0, 0, 0, 8}, kSdInvalidFile, false, 0},
        {{0xFF, 0xE0, 0, 0, 0, 0, 0}, kSdInvalidFile, false, 0},
    };
    for (const Case& c : cases) {
        Sp1Header h;
        ASSERT_EQ(ParseSp1Header(c.bytes.data(), c.bytes.size(), &h), c.expected);
        // The header is looked at only after a successful parse; the link and length of the
        // refused rows are fillers.
        if (c.expected == kSdOk) {
            EXPECT_EQ(h.isLink, c.link);
            EXPECT_EQ(h.leadingLength, c.length);
        }
    }
}

TEST(PictureManagerFile, LinksAreFollowedOnlyIntoTheCardsOwnFolder)
{
    struct Case {
        std::string path;
        const char* target; // null: refused
    };
    // A path is followed when it names the folder from the root, with or without E:, and then one
    // plain file name. Case and the kind of slash don't matter. The explicit length 27 keeps the
    // NUL and "junk" in the string, and the name must end at that NUL.
    const Case cases[] = {
        {"E:\\SD_AUDIO\\POB002.JPG", "POB002.JPG"},
        {"e:/sd_audio/pic.jpg", "pic.jpg"},
        {"\\SD_AUDIO\\POB002.JPG", "POB002.JPG"},
        {std::string("E:\\SD_AUDIO\\POB002.JPG\0junk", 27), "POB002.JPG"},
        {"C:\\Windows\\win.ini", nullptr},
        {"E:\\SD_AUDIO\\..\\secret.txt", nullptr},
        {"E:\\SD_AUDIO\\sub\\x.jpg", nullptr},
        {"E:\\SD_AUDIO\\..", nullptr},
        {"E:\\SD_AUDIO\\", nullptr},
        {"SD_AUDIO\\x.jpg", nullptr},
        {"\\\\server\\SD_AUDIO\\x.jpg", nullptr},
        {"/etc/passwd", nullptr},
        {"E:\\SD_AUDIO\\C:x", nullptr},
        // 0x95 0x5C is one Shift-JIS character whose second byte is the separator's code.
        {"E:\\SD_AUDIO\\\x95\x5C.jpg", "\x95\x5C.jpg"},
        {"E:\\SD_AUDIO\x95\\x.jpg", nullptr},
        // A first byte before a byte that cannot follow it is not Shift-JIS and not followed.
        {"E:\\SD_AUDIO\\P\xE0/x", nullptr},
        {"E:\\SD_AUDIO\\a\tb", nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        const bool followed =
            Sp1LinkTarget(reinterpret_cast<const uint8_t*>(c.path.data()), c.path.size(), &name);
        // Stops the test on a wrong verdict, so the name is compared only for a link that was
        // followed.
        ASSERT_EQ(followed, c.target != nullptr) << c.path;
        if (c.target != nullptr) {
            EXPECT_EQ(name, c.target) << c.path;
        }
    }
}

} // namespace
} // namespace sdaudio
