// The resource libraries answer every string id and bitmap name the windows ask for, and the look-up
// goes on without them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/resources/program_resources.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/resources/resource_pack.h"
#include "platform/resources/resources.h"
#include "platform/text/codepage.h"
#include "tests/app_resources/used_resources.h"

namespace {

// Exercises resource look-up as the windows use it: texts, cursors, icons, bitmaps and raw entries
// are asked for by name or id, mostly with a null module so that the search spans the loaded ones.
// The fixture registers the program's own resources, then loads the three libraries below, and
// releases the libraries after each test. The last two tests stand outside the fixture: one loads
// a single library to see how look-ups miss, the other builds a pack in memory and damages it. The
// order of the names matters, since a module's index in the fixture is its index here.
const char* const kLibraries[] = {"kestrelBmpJp.dll", "kestrelExtendBmpJp.dll", "kestrelStrJp.dll"};

class ResourceLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resources::RegisterProgramResources();
        for (int i = 0; i < 3; ++i) {
            modules_[i] = LoadLibraryA(kLibraries[i]);
            // A failed load ends the set-up at once and the test body is skipped, but TearDown
            // still runs; the slots not reached stay null, which is why it tests each one.
            ASSERT_NE(modules_[i], nullptr) << kLibraries[i];
        }
    }
    void TearDown() override
    {
        for (HMODULE m : modules_)
            if (m)
                FreeLibrary(m);
    }
    std::string Text(UINT id)
    {
        char buffer[1024];
        // The returned length, not the terminator, sizes the string, so an id without a text gives
        // length 0 and an empty string. Texts of 1024 bytes or more would be cut to fit the
        // buffer.
        const int length = LoadStringA(nullptr, id, buffer, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(length));
    }
    HMODULE modules_[3] = {};
};

TEST_F(ResourceLibraries, EveryUsedStringIdHasAJapaneseText)
{
    for (unsigned id : kUsedStringIds) {
        const std::string text = Text(id);
        EXPECT_FALSE(text.empty()) << "string " << id;
        EXPECT_TRUE(platform::text::Cp932ToUtf8(text).has_value()) << "string " << id << " is not code page 932";
    }
    EXPECT_EQ(Text(57344), "OrvellaV2");
    EXPECT_EQ(Text(101), "OrvellaV2");
    EXPECT_EQ(Text(106), "Tavo");
    EXPECT_EQ(platform::text::Cp932ToUtf8(Text(58762)).value(), "OrvellaV2");
    // The library's bytes are code page 932, where these four letters take 8 bytes against 12 in
    // UTF-8, so the text is converted before the comparison.
    EXPECT_EQ(platform::text::Cp932ToUtf8(Text(58711)).value(), "トラック");
}

TEST_F(ResourceLibraries, TheProgramsCursorsShowTheirPointers)
{
    EXPECT_EQ(platform::input::PointerOf(LoadCursorA(nullptr, "HAND_CURSOR")), platform::input::Pointer::hand);
    EXPECT_EQ(platform::input::PointerOf(LoadCursorA(nullptr, "DRAG_ARROW")), platform::input::Pointer::drag);
}

// The program's icons, the windows' (128) and the notification area's (143), each at 32 and 16 pixels
// with a picture on them (more than a ground of one or two colours), and not the same picture.
TEST_F(ResourceLibraries, TheProgramsIconsHavePicturesAt32And16Pixels)
{
    std::vector<std::vector<uint32_t>> seen;
    for (int id : {128, 143}) {
        SCOPED_TRACE(id);
        HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(id));
        ASSERT_NE(icon, nullptr);
        const std::vector<platform::input::IconImage> images = platform::input::IconImages(icon);
        // The loop below takes the 32 pixel picture first and the 16 pixel one second, so both the
        // count and the order are part of what is checked.
        ASSERT_EQ(images.size(), 2u);
        for (size_t i = 0; i < images.size(); ++i) {
            const int size = i == 0 ? 32 : 16;
            EXPECT_EQ(images[i].width, size);
            EXPECT_EQ(images[i].height, size);
            const std::set<uint32_t> colours(images[i].argb.begin(), images[i].argb.end());
            EXPECT_GT(colours.size(), 8u) << size << " pixels";
            for (uint32_t pixel : colours)
                EXPECT_EQ(pixel >> 24, 0xFFu);  // opaque
        }
        // Only the 32 pixel pictures are kept for comparison. The fatal checks above leave the
        // test early, so both entries exist once the loop has ended.
        seen.push_back(images[0].argb);
    }
    EXPECT_NE(seen[0], seen[1]);
}

TEST_F(ResourceLibraries, EveryUsedBitmapLoadsByNameOrId)
{
    auto check = [](HBITMAP bitmap, const std::string& what) {
        // A fatal check leaves only this lambda, so a missing bitmap is reported and the loops
        // below go on to the next one.
        ASSERT_NE(bitmap, nullptr) << what;
        BITMAP info{};
        EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_GT(info.bmWidth, 0) << what;
        EXPECT_GT(info.bmHeight, 0) << what;
        DeleteObject(bitmap);
    };
    for (const char* name : kUsedBitmapNames)
        check(LoadBitmapA(nullptr, name), name);
    for (unsigned id : kUsedBitmapIds)
        check(LoadBitmapA(nullptr, MAKEINTRESOURCEA(id)), "#" + std::to_string(id));
}

TEST_F(ResourceLibraries, BitmapsHaveTheSizesTheLayoutsNeed)
{
    struct Case {
        const char* name;
        LONG width;
        LONG height;
    } cases[] = {
        {"BTN_PLAY_U", 79, 30}, {"GUI_STOP_BUTTONU", 30, 30}, {"BTN_WEB_F", 73, 30},
        {"STC_KYOKU_SCROLL", 180, 12}, {"BTN_07JIKKOU_X", 76, 27}, {"#1753", 25, 27},
    };
    for (const Case& c : cases) {
        // "#1753" goes in as text like the other names; the look-up itself must read the number
        // sign as an id.
        HBITMAP bitmap = LoadBitmapA(nullptr, c.name);
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.width) << c.name;
        EXPECT_EQ(info.bmHeight, c.height) << c.name;
        DeleteObject(bitmap);
    }
}

TEST_F(ResourceLibraries, FindResourceSeesEveryLoadedModuleAndNamesIgnoreCase)
{
    // The name is in lower case on purpose; the size table above asks for the same bitmap as
    // BTN_PLAY_U.
    HRSRC found = FindResourceA(nullptr, "btn_play_u", RT_BITMAP);
    ASSERT_NE(found, nullptr);
    EXPECT_GT(SizeofResource(nullptr, found), 0u);
    EXPECT_NE(LockResource(LoadResource(nullptr, found)), nullptr);
    // Index 2 is the string library. The string is asked for under its own id, not under the
    // number of a block of sixteen strings as in a Windows module.
    EXPECT_NE(FindResourceA(modules_[2], MAKEINTRESOURCEA(58001), RT_STRING), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "NO_SUCH_BITMAP", RT_BITMAP), nullptr);
    // Read directly after the failed look-up, before another call can replace the error code.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(ResourceLibraries, TheProgramHoldsItsTransferAnimationAsAFrameStrip)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(163), RT_FRAMESTRIP);
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    const DWORD size = SizeofResource(nullptr, found);
    // The four header bytes must be there before they are read, with at least one byte of picture
    // after them.
    ASSERT_GT(size, 4u);
    // The header is two 16-bit numbers, low byte first: the frame count, then the period. Bytes 12
    // and 0 would mean 12 frames.
    const int frames = data[0] | data[1] << 8;
    EXPECT_GT(frames, 1);
    EXPECT_GT(data[2] | data[3] << 8, 0) << "a period";
    HBITMAP strip = platform::resources::BitmapFromPng(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));
    ASSERT_NE(strip, nullptr);
    BITMAP info{};
    GetObjectA(strip, sizeof info, &info);
    // The frames lie side by side in one picture, so a strip of 12 would be 1992 pixels wide.
    EXPECT_EQ(info.bmWidth, 166 * frames) << "frames as wide as the progress window's animation";
    EXPECT_EQ(info.bmHeight, 32);
    DeleteObject(strip);
}

TEST(MissingResourceLibrary, TextsComeOutEmptyAndBitmapsNullAndNothingFails)
{
    // Only the bitmap library is there: texts that only the string library holds are empty.
    HMODULE bitmaps = LoadLibraryA("kestrelBmpJp.dll");
    ASSERT_NE(bitmaps, nullptr);
    EXPECT_EQ(LoadLibraryA("kestrelNoSuchLibrary.dll"), nullptr);
    // The buffer starts with a text so that the check below proves a failed load also writes an
    // empty string, not just returns 0.
    char buffer[64] = "untouched";
    EXPECT_EQ(LoadStringA(nullptr, 58001, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_NE(LoadBitmapA(nullptr, "PLAYER_BASE"), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, "CDDBLOGO"), nullptr);  // only the extended library holds it
    FreeLibrary(bitmaps);
    EXPECT_EQ(LoadBitmapA(nullptr, "PLAYER_BASE"), nullptr);  // freed: gone from the look-up
}

TEST(ResourcePack, DamagedPacksAreRefused)
{
    platform::resources::PackWriter writer;
    writer.Add(6, 7u, "seven");
    writer.Add(2, "NAME", "data");
    const std::string good = writer.Bytes();
    auto parsed = platform::resources::ParsePack(good);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 2u);
    // Entries come back in the order they were added, the numbered one first and the named one
    // second.
    EXPECT_EQ((*parsed)[1].name, "NAME");
    EXPECT_EQ((*parsed)[0].data, "seven");
    // Tries each shorter prefix, from the empty blob to one lacking just its last byte; the uncut
    // pack was accepted above.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(platform::resources::ParsePack(good.substr(0, cut)).has_value()) << cut;
    std::string huge = good;
    // The length stays as it was, so the refusal has to come from checking the count against the
    // bytes present, not from a short blob.
    huge[4] = '\xFF';  // a count far beyond the blob
    EXPECT_FALSE(platform::resources::ParsePack(huge).has_value());
}

}  // namespace
