// Pictures decoded through CZovPicture compared with what djpeg, pngtopnm and tiff2rgba make of the
// same files; recognition by name and content; broken and hostile input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/pictures/picture_loaders.h"
#include "core/pictures/ppm_writer.h"
#include "core/pictures/zov_picture.h"
#include "core/util/references.h"
#include "platform/debug/debug.h"
#include "platform/loader/lazy_symbols.h"
#include "tests/core_pictures/picture_files.h"
#include "tests/core_pictures/pnm_image.h"
#include "tests/support/core/map_package_registry.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace core_pictures_test {
namespace {

using namespace zov::pictures;

class PictureDecodingTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, and the first call to Shared() makes the files. The
    // tests share one folder, so a file written by one of them is there for the next.
    static void SetUpTestSuite() { files = &PictureFiles::Shared(); }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can use the fixture
        // files without asking again.
        if (!files->ready)
            GTEST_SKIP() << "the outside picture tools are not installed: " << files->missing;
    }
    static PictureFiles* files;
};
PictureFiles* PictureDecodingTest::files = nullptr;

struct ReferenceCase {
    const char* file;       // in the fixture folder
    const char* reference;  // what the outside tool made of it
    // The largest difference allowed between a sample of ours and the tool's, on the scale of 0 to
    // 255.
    int tolerance;          // per sample
    int bits;               // of our bitmap
};

// Every sample of ours against the tool's; reports the first difference.
void ExpectSamePixels(const CDibImage& image, const Pnm& reference, int tolerance, const std::string& what)
{
    // A failed ASSERT leaves only this function, not the test that called it, so the caller's loop
    // goes on to its next picture.
    ASSERT_TRUE(reference.ok) << what;
    ASSERT_EQ(image.Width(), reference.width) << what;
    ASSERT_EQ(image.Height(), reference.height) << what;
    // The bitmap keeps its bottom row first and a PNM its top row first; both are compared
    // top-down, three bytes a pixel without row padding.
    const std::vector<uint8_t> ours = TopDownRgb(image);
    ASSERT_EQ(ours.size(), reference.rgb.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        if (std::abs(int(ours[i]) - int(reference.rgb[i])) > tolerance) {
            // Sample 370 in a picture 61 wide is pixel 123, sample 1, reported as (1, 2), counted
            // from the top left.
            const size_t pixel = i / 3;
            FAIL() << what << ": pixel (" << pixel % reference.width << ", " << pixel / reference.width
                   << ") sample " << i % 3 << " is " << int(ours[i]) << ", the tool says " << int(reference.rgb[i]);
        }
    }
}

TEST_F(PictureDecodingTest, DecodesAsTheOutsideToolsDo)
{
    // Only rgba.png has partly transparent pixels, and its tolerance of 1 leaves room for rounding
    // in the blend with the background. The bits show what becomes of each format: grey pictures
    // get 8 even from 2-bit samples, a small palette stays at 4, and 16-bit samples come down to
    // 24-bit colour. The two cut JPEGs must give the same partial picture as djpeg.
    const ReferenceCase cases[] = {
        {"colour.jpg", "colour.jpg.pnm", 0, 24},
        {"grey.jpg", "grey.jpg.pnm", 0, 8},
        {"truncated.jpg", "truncated.jpg.pnm", 0, 24},
        {"noise.jpg", "noise.jpg.pnm", 0, 24},
        {"noise-cut.jpg", "noise-cut.jpg.pnm", 0, 24},
        {"rgb.png", "rgb.png.pnm", 0, 24},
        {"rgba.png", "rgba.png.pnm", 1, 24},
        {"palette4.png", "palette4.png.pnm", 0, 4},
        {"interlaced.png", "interlaced.png.pnm", 0, 24},
        {"deep.png", "deep.png.pnm", 0, 24},
        {"grey2.png", "grey2.png.pnm", 0, 8},
        {"little.tif", "little.tif.pnm", 0, 24},
        {"big.tif", "big.tif.pnm", 0, 24},
    };
    for (const ReferenceCase& c : cases) {
        CZovPicture picture(nullptr, files->Path(c.file), kPictureNone);
        // ASSERT, since the next lines dereference the bitmap.
        ASSERT_TRUE(picture.HasBits()) << c.file;
        EXPECT_EQ(picture.Bitmap()->Bits(), c.bits) << c.file;
        ExpectSamePixels(*picture.Bitmap(), ReadPnm(files->Path(c.reference)), c.tolerance, c.file);
    }
}

TEST_F(PictureDecodingTest, PicturesInsideAPackageDecodeFromTheirBlock)
{
    // The package: 1000 bytes of something else, then the pictures one after another.
    const char* inside[] = {"little.tif", "big.tif", "colour.jpg", "noise.jpg", "rgb.png"};
    // The filler in front makes sure that no picture starts at offset 0, so a loader that ignored
    // the block's offset would fail here.
    std::vector<uint8_t> package(1000, 0x5A);
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    for (const char* name : inside) {
        const std::vector<uint8_t> bytes = ReadBytes(files->Path(name));
        // Noted before the bytes are appended, while the package's size is still the offset at
        // which the picture will start; the first one is at 1000.
        blocks.emplace_back(static_cast<uint32_t>(package.size()), static_cast<uint32_t>(bytes.size()));
        package.insert(package.end(), bytes.begin(), bytes.end());
    }
    package.insert(package.end(), 77, 0xA5);
    const std::string packagePath = files->Path("package.sdi");
    WriteBytes(packagePath, package);

    test_support::RegistryEventManager owner;
    uint8_t packageId[32] = {1, 2, 3};
    owner.registry.AddPackage(packageId, 32, packagePath.c_str(), 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The second byte tells the blocks apart, and the bytes not listed are zero. The package's
        // id is the same for all of them, so only the block id selects the picture.
        uint8_t blockId[32] = {9, static_cast<uint8_t>(i)};
        owner.registry.AddEntry(packageId, 32, blockId, 32, blocks[i].first, blocks[i].second);
        std::string reference;
        zov::BuildPackUrl32(reference, packageId, blockId);
        CZovPicture picture(&owner, reference, kPictureNone);
        ASSERT_TRUE(picture.HasBits()) << inside[i];
        // The same reference as for the file on its own: being read out of a package must not
        // change a single sample.
        ExpectSamePixels(*picture.Bitmap(), ReadPnm(files->Path(std::string(inside[i]) + ".pnm")), 0, inside[i]);
    }
}

TEST_F(PictureDecodingTest, ABlockKeptOutsideThePackageIsReadFromItsEntryText)
{
    test_support::RegistryEventManager owner;
    uint8_t packageId[32] = {7};
    uint8_t blockId[32] = {8};
    owner.registry.AddPackage(packageId, 32, files->Path("package.sdi").c_str(), 0);
    // Offset and size are both 0, so the entry points at no bytes of the package and the picture
    // has to come from the entry text.
    owner.registry.AddEntry(packageId, 32, blockId, 32, 0, 0);
    std::string reference;
    zov::BuildPackUrl32(reference, packageId, blockId);

    owner.registry.AddEntryText(packageId, 32, blockId, 32, files->Path("rgb.png").c_str());
    EXPECT_TRUE(CZovPicture(&owner, reference, kPictureNone).HasBits());

    // A text that climbs out of the package's folder is refused, whatever it names.
    const std::string climbing = files->folder.path() + "/pics/../rgb.png";
    // Sets a new text on the same block, and the reference built above stays in use; the refusal
    // shows that the new text has taken the place of the good one.
    owner.registry.AddEntryText(packageId, 32, blockId, 32, climbing.c_str());
    EXPECT_FALSE(CZovPicture(&owner, reference, kPictureNone).HasBits());

    // Without an owner a pack reference resolves to nothing.
    EXPECT_FALSE(CZovPicture(nullptr, reference, kPictureNone).HasBits());
}

TEST_F(PictureDecodingTest, FormatsThatAreNotDecodedGiveNoBitmap)
{
    // The first two are sound files in formats that get no bitmap, the third does not exist. All
    // three must look the same to a caller: no bits and a size of 0 x 0.
    for (const char* name : {"picture.bmp", "picture.gif", "missing.png"}) {
        CZovPicture picture(nullptr, files->Path(name), kPictureNone);
        EXPECT_FALSE(picture.HasBits()) << name;
        EXPECT_EQ(picture.Width(), 0) << name;
        EXPECT_EQ(picture.Height(), 0) << name;
    }
    // Recognising a format and decoding it are separate: the type is still answered when there is
    // no bitmap.
    EXPECT_EQ(CZovPicture(nullptr, files->Path("picture.bmp"), kPictureNone).Type(), kPictureBmp);
}

TEST_F(PictureDecodingTest, WithoutItsSystemLibraryAPngGivesNoBitmapAndTheLibraryIsNamedOnce)
{
    constexpr const char* kMissing = "libpng-missing-for-pictures.so.16";
    // Throws away what was logged before, so that the count below sees only the lines of the two
    // attempts.
    platform::debug::TakeOutput();
    platform::lazy::RedirectForTests("libpng", kMissing);
    // The second attempt must fail as the first did, but without naming the library again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CZovPicture picture(nullptr, files->Path("rgb.png"), kPictureNone);
        EXPECT_FALSE(picture.HasBits());
    }
    // Undone before anything else is checked, as later pictures need the real library. The loop
    // uses EXPECT, which does not return, so this line is reached even when an attempt goes wrong.
    platform::lazy::RedirectForTests("libpng", nullptr);
    int named = 0;
    for (const std::string& line : platform::debug::TakeOutput())
        named += line.find(kMissing) != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(CZovPicture(nullptr, files->Path("rgb.png"), kPictureNone).HasBits()) << "with the library back";
}

TEST_F(PictureDecodingTest, TypeComesFromTheExtensionElseFromTheContent)
{
    struct Case {
        const char* copyOf;
        const char* name;
        PictureType type;
        bool decoded;
    };
    // The first row checks that letter case in the extension does not matter. The next four have
    // no extension or an unknown one, so the first bytes decide. A GIF without an extension is not
    // recognised by its content, though picture.gif would be by its name.
    const Case cases[] = {
        {"colour.jpg", "upper.Jpg", kPictureJpeg, true},
        {"colour.jpg", "nodot", kPictureJpeg, true},
        {"rgb.png", "trailingdot.", kPicturePng, true},
        {"big.tif", "bigendian", kPictureTiff, true},
        {"little.tif", "little.dat", kPictureTiff, true},
        {"rgb.png", "named.tif:stream", kPictureTiff, false},  // the name decides, the TIFF loader refuses
        {"picture.gif", "gif", kPictureNone, false},
    };
    for (const Case& c : cases) {
        const std::string path = files->Path(c.name);
        // The bytes are copied unchanged, so a different result can only come from the name.
        WriteBytes(path, ReadBytes(files->Path(c.copyOf)));
        CZovPicture picture(nullptr, path, kPictureNone);
        EXPECT_EQ(picture.Type(), c.type) << c.name;
        EXPECT_EQ(picture.HasBits(), c.decoded) << c.name;
    }
    // The dot belongs to the folder, not to the file name, so there is no extension here.
    EXPECT_EQ(PictureTypeFromPath("a.b/c"), kPictureNone);
    EXPECT_EQ(PictureTypeFromPath("x.xpm"), kPictureXpm);
    // An extension has to match as a whole: neither the start of a known one nor a known one with
    // a letter added will do.
    EXPECT_EQ(PictureTypeFromPath("x.gi"), kPictureNone);
    EXPECT_EQ(PictureTypeFromPath("x.GIFF"), kPictureNone);
}

// A PNG made by hand, so that its header can say what no tool would write.
std::vector<uint8_t> PngWithHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                   const std::vector<uint8_t>& idat)
{
    // The fixed PNG signature, without which the file would be turned away before its header is
    // looked at.
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends one chunk: the length as four bytes, high byte first, then the type, the data and
    // the checksum. The length counts the data alone, so IEND gets 0.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t length = static_cast<uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(length >> s));
        // Taken after the length is written, because the checksum covers the type and the data but
        // not the length.
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(crc >> s));
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(static_cast<uint8_t>(v >> s));
    // The three zeros are the compression method, the filter method and no interlacing. With them
    // the header has its required 13 bytes, so only the values passed in can make it unacceptable.
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return out;
}

TEST_F(PictureDecodingTest, BrokenAndHostilePicturesFailCleanly)
{
    const std::vector<uint8_t> png = ReadBytes(files->Path("rgb.png"));
    std::vector<uint8_t> jpeg = ReadBytes(files->Path("colour.jpg"));
    std::vector<uint8_t> hugeJpeg = jpeg;
    // Starts behind the two-byte start marker. The limit i + 9 keeps the writes up to i + 8 inside
    // the file.
    for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // the frame header: height, width
            // After the marker come two bytes of length and one of precision, so the height is at
            // i + 5 and the width at i + 7. Both become 65535 while the compressed data stays that
            // of a 61 x 47 picture.
            hugeJpeg[i + 5] = hugeJpeg[i + 6] = hugeJpeg[i + 7] = hugeJpeg[i + 8] = 0xFF;
            break;
        }
    }
    std::vector<uint8_t> corruptJpeg = jpeg;
    // Every seventh byte is altered, but the first 20 are left alone so that the file still starts
    // as a JPEG.
    for (size_t i = 20; i < corruptJpeg.size(); i += 7)
        corruptJpeg[i] ^= 0x5A;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A PNG cut in half must give nothing, unlike a cut JPEG, which gives a partial picture. The
    // raw samples of wide.png would take 100000 x 100000 x 4 bytes, 40 GB, though the file is
    // tiny. In badcrc.png byte 20 is the first byte of the height, behind 8 bytes of signature, 8
    // of chunk length and type and 4 of width, and the checksum no longer fits it. In tiny.tif the
    // directory is said to start at byte 8, exactly where the file ends.
    const Case cases[] = {
        {"half.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"signature.png", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"huge.png", PngWithHeader(0x7FFFFFFF, 0x7FFFFFFF, 8, 2, {})},
        {"wide.png", PngWithHeader(100000, 100000, 8, 6, {})},
        {"badcrc.png", [&] { auto b = png; b[20] ^= 1; return b; }()},
        {"huge.jpg", hugeJpeg},
        {"empty.jpg", {}},
        {"soi.jpg", {0xFF, 0xD8, 0xFF, 0xD9, 0, 0, 0, 0}},
        {"tiny.tif", {'I', 'I', 42, 0, 8, 0, 0, 0}},
        {"loop.tif", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8}},
    };
    for (const Case& c : cases) {
        const std::string path = files->Path(c.name);
        WriteBytes(path, c.bytes);
        CZovPicture picture(nullptr, path, kPictureNone);
        EXPECT_FALSE(picture.HasBits()) << c.name;
    }
    // A corrupt JPEG decodes to something or nothing, but never reads or writes outside its buffers.
    WriteBytes(files->Path("corrupt.jpg"), corruptJpeg);
    CZovPicture corrupt(nullptr, files->Path("corrupt.jpg"), kPictureNone);
    if (corrupt.HasBits()) {
        EXPECT_EQ(corrupt.Width(), 61);
    }
}

TEST_F(PictureDecodingTest, TheBitmapIsAPackedBottomUpDib)
{
    CZovPicture picture(nullptr, files->Path("palette4.png"), kPictureNone);
    ASSERT_TRUE(picture.HasBits());
    const CDibImage& image = *picture.Bitmap();
    // Points into the picture's own block, so picture must stay alive while it is used.
    const uint8_t* header = image.Block().data();
    // Puts the number together byte by byte, low byte first, so the result depends on neither the
    // alignment of the block nor the byte order of the machine.
    auto u32 = [&](size_t at) { return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 |
                                       uint32_t(header[at + 2]) << 16 | uint32_t(header[at + 3]) << 24; };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 61u);
    EXPECT_EQ(u32(8), 47u);                  // positive: bottom-up
    EXPECT_EQ(header[14], 4);                // bits per pixel
    // 275 / 32 is cut to 8, times 4 is 32: the 61 pixels need 30.5 bytes and the rest is padding.
    EXPECT_EQ(image.Stride(), 32);           // (4 x 61 + 31) / 32 x 4
    EXPECT_EQ(u32(20), 32u * 47u);           // the size of the rows
    EXPECT_EQ(u32(32), 16u);                 // colours in the table
    // 40 + 64 + 1504 = 1608 bytes, with header, colour table and rows in one piece and nothing
    // between them.
    EXPECT_EQ(image.Block().size(), 40u + 16u * 4u + 32u * 47u);
    // The file's five colours first, then the standard colours from the sixth entry on.
    const Pnm reference = ReadPnm(files->Path("palette4.png.pnm"));
    ASSERT_TRUE(image.Palette() != nullptr);
    // The palette counts the file's own colours, while the table in the block always has the 16
    // entries that 4 bits can address.
    EXPECT_EQ(image.Palette()->Count(), 5);
    const uint8_t* sixth = image.ColorTableEntry(5);
    EXPECT_EQ(sixth[2], 0x80);  // 0x800080: red 80, green 0, blue 80
    EXPECT_EQ(sixth[1], 0x00);
    EXPECT_EQ(sixth[0], 0x80);
    // Pixel (0, 0) is the bottom-left one.
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_EQ(image.GetPixelRGB(0, 0, &r, &g, &b), 1);
    // The reference has its top row first, so the bottom row is number 46: 46 x 61 = 2806 pixels,
    // or 8418 bytes, come before it.
    const size_t bottomLeft = static_cast<size_t>(46 * 61) * 3;
    EXPECT_EQ(r, reference.rgb[bottomLeft]);
    EXPECT_EQ(g, reference.rgb[bottomLeft + 1]);
    EXPECT_EQ(b, reference.rgb[bottomLeft + 2]);
    // Columns run from 0 to 60, so 61 is the first one outside and is answered with 0.
    EXPECT_EQ(image.GetPixelRGB(61, 0, &r, &g, &b), 0);
}

TEST(DibImage, ColourWritesIntoAPalettePickTheNearestEntry)
{
    CDibImage image;
    // A successful Create answers the padded length of a row: 3 bytes become 4 here, and the 15
    // bytes of the 24-bit image below become 16.
    ASSERT_EQ(image.Create(3, 2, 8, -1), 4);
    const uint8_t red[] = {0, 255, 10};
    const uint8_t green[] = {0, 0, 200};
    const uint8_t blue[] = {0, 0, 30};
    image.SetPalette(3, red, green, blue);
    EXPECT_EQ(image.Flags() & 3, 3);
    struct Case {
        uint8_t r, g, b;
        int index;
    };
    // The last case is the close one: 128 is 127 away from the red entry at 255 and 128 away from
    // black, so red wins.
    const Case cases[] = {{250, 10, 5, 1}, {1, 1, 1, 0}, {20, 180, 40, 2}, {128, 0, 0, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(image.SetPixelRGB(1, 1, c.r, c.g, c.b), 1);
        EXPECT_EQ(image.GetPixelIndex(1, 1), c.index);
    }
    EXPECT_EQ(image.SetPixelRGB(3, 0, 1, 2, 3), 0);
    // -1 stands for no index, both for a position outside the image and, further down, for an
    // image without a palette.
    EXPECT_EQ(image.GetPixelIndex(-1, 0), -1);

    CDibImage colour;
    ASSERT_EQ(colour.Create(5, 1, 24, -1), 16);
    EXPECT_EQ(colour.Flags(), 2);
    ASSERT_EQ(colour.SetPixelRGB(4, 0, 1, 2, 3), 1);
    // Pixel 4 starts at byte 4 x 3 = 12. The colour written was red 1, green 2, blue 3, so blue
    // comes first in memory.
    EXPECT_EQ(colour.Row(0)[12], 3);  // blue, green, red
    EXPECT_EQ(colour.Row(0)[14], 1);
    EXPECT_EQ(colour.GetPixelIndex(0, 0), -1);

    // Sizes whose rows would not fit in memory are refused.
    EXPECT_EQ(colour.Create(0x7FFFFFFF, 0x7FFFFFFF, 24, -1), 0);
    // The object held a 5 x 1 image until now; a refused Create must not leave the old one behind.
    EXPECT_FALSE(colour.HasBits());
    EXPECT_EQ(colour.Create(4, 4, 3, -1), 0);
}

// The PPM file is the header and the top-down lines, whether the picture fits one write or takes
// several with a short last one.
TEST(PpmWriterTest, WritesTheHeaderAndEveryLineTopFirst)
{
    const test_support::TempFolder folder("ppm-writer");
    ASSERT_FALSE(folder.path().empty());
    struct Size {
        int32_t width, height;
    };
    // Rows of 1 and 1921 pixels have a byte of padding in memory that must not reach the file,
    // rows of 8 and 6000 have none. The last picture needs 54000 bytes against 213231 for the one
    // before, so it also shows that an older, longer out.ppm is cut off.
    const Size sizes[] = {{1, 1}, {8, 8}, {1921, 37}, {6000, 3}};
    uint32_t seed = 3;
    for (const Size& size : sizes) {
        CDibImage image;
        ASSERT_NE(image.Create(size.width, size.height, 24, -1), 0);
        for (int32_t y = 0; y < size.height; ++y) {
            for (int32_t x = 0; x < size.width; ++x) {
                // Unsigned arithmetic wraps around, which the generator relies on. The fixed seed
                // gives the same pixels in each run.
                seed = seed * 1664525u + 1013904223u;
                image.SetPixelRGB(x, y, uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8));
            }
        }
        const std::string path = folder.File("out.ppm");
        ASSERT_TRUE(WritePpm(image, path));
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<uint8_t> rgb = TopDownRgb(image);
        const std::string expected = "P6\n" + std::to_string(size.width) + " " + std::to_string(size.height) +
                                     "\n255\n" + std::string(rgb.begin(), rgb.end());
        // A plain comparison inside EXPECT_TRUE, so that a failure prints the two sizes and not
        // the whole contents of both files.
        EXPECT_TRUE(written == expected) << size.width << "x" << size.height << ": " << written.size()
                                         << " bytes written, " << expected.size() << " expected";
    }
    EXPECT_FALSE(WritePpm(CDibImage(), folder.File("missing/out.ppm")));
}

}  // namespace
}  // namespace core_pictures_test
