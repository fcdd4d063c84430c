// The title package writer: playlist and track packages written and read back through the container
// codec and the description reader; failed writes leave the old package as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "big_endian.h"
#include "core/caraf/caraf_reader.h"
#include "core/caraf/package_form.h"
#include "core/carf/carf_header.h"
#include "core/carf/carf_id_list.h"
#include "core/carf/carf_package.h"
#include "core/package_writer/package_file_ops.h"
#include "core/package_writer/title_package_writer.h"
#include "core/package_writer/track_audio_format.h"
#include "core/util/hex_ids.h"
#include "core/util/references.h"
#include "platform/win32.h"
#include "tests/core_carf/caraf_test_text.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using caraf_test::ReadFile;
using caraf_test::WriteFile;

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Only the first 16 bytes are set and the rest are zero. The resolver compares all 32, while a
// written package takes over just 16, so the zero tail lets both agree on the same id.
uint8_t kSourcePackageId[32] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60};

// Since 7 is odd, the bytes run through all 256 values before repeating, so a copy that starts at
// a slightly wrong offset differs at once. Different seeds keep the buffers apart.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// A source package as a content file holds it: id list, two pictures, audio. The resolver answers pack
// references into it from its own block table, as the package registry would.
class TitlePackageWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's directory.
        dir_ = fs::temp_directory_path() /
               ("pkgw_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        sourcePath_ = (dir_ / "source.sdi").string();
        audio_ = Pattern(10000, 3);
        // The second picture has an odd size, so the audio after it starts at an address with no
        // alignment.
        pictures_ = {Pattern(300, 50), Pattern(301, 90)};
        carf::IdList list;
        list.ids.resize(1);
        list.extra = {1, 2, 3};
        // The id list must be encoded before the package is written, because the package takes its
        // bytes from this member.
        ASSERT_TRUE(carf::EncodeIdList(list, idList_));
        WriteSourcePackage();
        plainPicture_ = Pattern(123, 200);
        plainPicturePath_ = (dir_ / "plain.jpg").string();
        // The fixture leaves exactly two files in the directory, a number the test of failed
        // writes counts on.
        WriteFile(plainPicturePath_, AsText(plainPicture_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteSourcePackage()
    {
        const std::vector<const Bytes*> data = {&idList_, &pictures_[0], &pictures_[1], &audio_};
        const carf::BlockType types[] = {carf::BlockType::kIdList, carf::BlockType::kItem, carf::BlockType::kItem,
                                         carf::BlockType::kAudio};
        // The offset of the header after the last one is where the table ends: 64 + 4 * 64 = 320
        // bytes are reserved, and the block data is appended behind them.
        Bytes file(carf::BlockHeaderOffset(data.size()));
        carf::Header header;
        std::memcpy(header.packageId, kSourcePackageId, 32);
        header.blockCount = static_cast<uint16_t>(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            carf::BlockHeader block;
            // The first id byte is 0xB0 for the id list, 0xB1 and 0xB2 for the pictures and 0xB3
            // for the audio, matching the indexes passed to ReferenceOf.
            block.blockId[0] = static_cast<uint8_t>(0xB0 + i);
            block.blockId[31] = 0x77;  // beyond the 16 bytes a slide keeps
            block.type = static_cast<uint16_t>(types[i]);
            // The offset is the file size before this block's data is appended, so header and data
            // agree only in this order.
            block.dataOffset = static_cast<uint32_t>(file.size());
            block.dataLength = static_cast<uint32_t>(data[i]->size());
            carf::EncodeBlockHeader(block, file.data() + carf::BlockHeaderOffset(i));
            file.insert(file.end(), data[i]->begin(), data[i]->end());
            blocks_.push_back(block);
        }
        // The total length is known only once all data is in, so the file header is encoded last,
        // into the space reserved for it.
        header.fileLength = static_cast<uint32_t>(file.size());
        carf::EncodeHeader(header, file.data());
        WriteFile(sourcePath_, AsText(file));
    }

    std::string ReferenceOf(size_t block) const
    {
        std::string out;
        zov::BuildPackUrl32(out, kSourcePackageId, blocks_[block].blockId);
        return out;
    }

    // The returned function keeps a pointer to the fixture and reads its block table on each call,
    // so it must not outlive the test. The offsets it gives are those of the source as SetUp wrote
    // it.
    package_writer::PackResolver Resolver() const
    {
        return [this](std::string_view reference, zov::ResolvedPackUrl& out) {
            // The answer is reset first, so a failed lookup cannot leave a path or a found flag
            // from an earlier one.
            out = zov::ResolvedPackUrl{};
            if (!zov::ParsePackUrl(reference, out.packageId, 32, out.blockId, 32) ||
                std::memcmp(out.packageId, kSourcePackageId, 32) != 0)
                return false;
            for (const carf::BlockHeader& block : blocks_) {
                if (std::memcmp(block.blockId, out.blockId, 32) == 0) {
                    out.path = sourcePath_;
                    out.offset = block.dataOffset;
                    out.size = block.dataLength;
                    out.found = out.blockFound = true;
                    return true;
                }
            }
            return false;
        };
    }

    // One track: audio from the source package, a slideshow of four pictures (two from the package, one
    // plain file, one missing file) and the source package's id list.
    package_writer::PackageRequest TrackRequest() const
    {
        package_writer::PackageRequest request;
        std::memcpy(request.packageId, kSourcePackageId, 16);
        request.singleTrack = true;
        // Block 0 is the id list, so this reference leads the writer to the list it copies; the
        // audio is named separately by the track's own reference.
        request.sourceReference = ReferenceOf(0);
        request.audio = {1, 44100, 16, 2, 128000, 0};
        request.title.name = caraf_test::kJapaneseName;
        request.title.creationDate = "20261216";
        caraf::Track track;
        track.audioCel = ReferenceOf(3);
        track.duration = 4321;
        track.isrc = "JPABC0000001";
        track.metadata.metadata = {{"NAME", caraf_test::kJapaneseName}};
        // This slideshow only serves as a decoy: index 1 selects the other one, so its picture
        // must not become a block, though it still appears in the description.
        caraf::Slideshow first{"", 100, {{"p0", "a", ReferenceOf(1)}}};
        caraf::Slideshow atZero{"", 5000,
                                {{"s0", "one", ReferenceOf(1)},
                                 {"s1", "two", ReferenceOf(2)},
                                 {"s2", caraf_test::kTable, plainPicturePath_},
                                 {"s3", "gone", (dir_ / "missing.jpg").string()}}};
        track.slideshows = {first, atZero};
        request.slideshowIndex = 1;
        request.title.tracks = {track};
        return request;
    }

    // The caller keeps the file bytes, since block offsets in the returned package count from
    // their start. The check is an EXPECT because a fatal assertion cannot be used in a function
    // that returns a value, so after a failure the caller goes on with whatever was read.
    static carf::Package ReadBack(const std::string& path, Bytes& bytes)
    {
        const std::string text = ReadFile(path);
        bytes.assign(text.begin(), text.end());
        carf::MemorySource source(bytes.data(), bytes.size());
        carf::Package package;
        EXPECT_EQ(carf::ReadPackage(source, package), carf::kCarfOk);
        return package;
    }

    // No bounds are checked here; the block must come from a package that ReadPackage accepted for
    // these same bytes.
    static Bytes DataOf(const Bytes& file, const carf::Block& block)
    {
        return Bytes(file.begin() + block.header.dataOffset,
                     file.begin() + block.header.dataOffset + block.header.dataLength);
    }

    fs::path dir_;
    std::string sourcePath_;
    std::string plainPicturePath_;
    Bytes audio_;
    Bytes idList_;
    Bytes plainPicture_;
    std::vector<Bytes> pictures_;
    std::vector<carf::BlockHeader> blocks_;
};

TEST_F(TitlePackageWriterTest, PlaylistPackageIsTheHeaderAreaAndTheDescription)
{
    // With singleTrack and the source reference left alone, the tracks are only described and no
    // audio is copied, so a single descriptor block results.
    package_writer::PackageRequest request;
    request.title.name = "Rock & Roll";
    for (int i = 0; i < 3; ++i) {
        caraf::Track track;
        track.audioCel = ReferenceOf(3);
        track.duration = 1000 * (i + 1);
        request.title.tracks.push_back(track);
    }
    const std::string path = (dir_ / "list.sdi").string();
    package_writer::PackageResult result;
    ASSERT_EQ(package_writer::WriteTitlePackage(path, request, Resolver(), result), S_OK);

    Bytes file;
    const carf::Package package = ReadBack(path, file);
    ASSERT_EQ(package.blocks.size(), 1u);
    EXPECT_EQ(package.header.fileLength, file.size());
    const carf::Block& descriptor = package.blocks[0];
    EXPECT_EQ(descriptor.header.type, static_cast<uint16_t>(carf::BlockType::kDescriptor));
    // The file header and one block header take 64 + 64 = 128 bytes, and the description follows
    // directly and runs to the end of the file.
    EXPECT_EQ(descriptor.header.dataOffset, 128u);
    EXPECT_EQ(descriptor.header.dataOffset + descriptor.header.dataLength, file.size());
    // A generated block id fills at most the first 16 bytes; the second half stays zero.
    EXPECT_EQ(std::vector<uint8_t>(descriptor.header.blockId + 16, descriptor.header.blockId + 32), Bytes(16, 0));

    const Bytes text = DataOf(file, descriptor);
    EXPECT_EQ(AsText(text).substr(text.size() - 10), "</CARAF>\r\n");
    caraf::Title title;
    ASSERT_EQ(caraf::ReadTitleDescription(text.data(), text.size(), title), caraf::kReadOk);
    EXPECT_EQ(title.name, "Rock & Roll");
    EXPECT_EQ(title.upc.size(), 32u);
    // One generated 32-character id serves as UPC, selection and playlist id, and the caller gets
    // the same one in the result.
    EXPECT_EQ(title.upc, result.upc);
    EXPECT_EQ(title.selection, result.upc);
    EXPECT_EQ(title.playlistId, result.upc);
    // The three tracks last 1000, 2000 and 3000, and the playlist duration is their sum.
    EXPECT_EQ(title.playlistDuration, 6000);
    ASSERT_EQ(title.tracks.size(), 3u);
    EXPECT_EQ(title.tracks[2].audioCel, caraf::PackageFormOfReference(ReferenceOf(3)));
}

TEST_F(TitlePackageWriterTest, TrackPackageCopiesAudioSlidesAndIdList)
{
    const package_writer::PackageRequest request = TrackRequest();
    const std::string path = (dir_ / "track.sdi").string();
    package_writer::PackageResult result;
    ASSERT_EQ(package_writer::WriteTitlePackage(path, request, Resolver(), result), S_OK);

    Bytes file;
    const carf::Package package = ReadBack(path, file);
    ASSERT_EQ(package.blocks.size(), 7u);
    EXPECT_EQ(0, std::memcmp(package.header.packageId, kSourcePackageId, 16));
    EXPECT_EQ(package.header.fileLength, file.size());
    // The order is descriptor, id list, four slides and, last, the audio, whose type is 0. The
    // missing picture still gets its block, so slide positions and block positions stay in step.
    const uint16_t expectedTypes[] = {5, 6, 1, 1, 1, 1, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(package.blocks[i].header.type, expectedTypes[i]) << i;

    const carf::Block& descriptor = package.blocks[0];
    // Eight headers of 64 bytes end at 512, the audio's 8-byte attribute record fills 512 to 519,
    // and the description starts right after it.
    EXPECT_EQ(descriptor.header.dataOffset, 520u);
    const carf::Block& idList = package.blocks[1];
    EXPECT_EQ(0, std::memcmp(idList.header.blockId, blocks_[0].blockId, 32));
    EXPECT_EQ(DataOf(file, idList), idList_);

    // Slides: package pictures keep 16 bytes of their id, the plain file a new one, the missing one 0/0.
    EXPECT_EQ(0, std::memcmp(package.blocks[2].header.blockId, blocks_[1].blockId, 16));
    // The source id ends in 0x77, so a zero here proves that the second half was dropped and not
    // copied.
    EXPECT_EQ(package.blocks[2].header.blockId[31], 0);
    EXPECT_EQ(DataOf(file, package.blocks[2]), pictures_[0]);
    EXPECT_EQ(DataOf(file, package.blocks[3]), pictures_[1]);
    EXPECT_EQ(DataOf(file, package.blocks[4]), plainPicture_);
    // Block 5 is the picture file that does not exist: the write succeeds, and the block is left
    // with offset and length 0.
    EXPECT_EQ(package.blocks[5].header.dataOffset, 0u);
    EXPECT_EQ(package.blocks[5].header.dataLength, 0u);

    const carf::Block& audio = package.blocks[6];
    // Unlike a slide, the audio keeps all 32 bytes of its id, including the 0x77 at the end, so
    // references to the source block still match it.
    EXPECT_EQ(0, std::memcmp(audio.header.blockId, blocks_[3].blockId, 32));
    EXPECT_EQ(audio.header.flags, 1);
    EXPECT_EQ(audio.header.attributeOffset, 512u);
    EXPECT_EQ(audio.header.attributeLength, 8u);
    // The request's 44100 Hz, two channels and 128000 bit/s become rate index 1, channel code 1
    // and 128.
    EXPECT_EQ(Bytes(file.begin() + 512, file.begin() + 520), (Bytes{0, 0, 0, 8, 0, 0x01, 0x01, 128}));
    EXPECT_EQ(DataOf(file, audio), audio_);

    // The plain picture now lives in the new package, and the description says so.
    ASSERT_EQ(result.newSlideReferences.size(), 1u);
    // The first member is the slide's position in the selected slideshow. Only slide 2 is
    // reported: slides 0 and 1 already had package references, and slide 3 had no file to copy.
    EXPECT_EQ(result.newSlideReferences[0].first, 2u);
    std::string expectedReference;
    // The expected reference is built from the ids found in the written file, so it must name the
    // block that really holds the picture.
    zov::BuildPackUrl32(expectedReference, package.header.packageId, package.blocks[4].header.blockId);
    EXPECT_EQ(result.newSlideReferences[0].second, expectedReference);

    const Bytes text = DataOf(file, descriptor);
    caraf::Title title;
    ASSERT_EQ(caraf::ReadTitleDescription(text.data(), text.size(), title), caraf::kReadOk);
    EXPECT_EQ(title.name, caraf_test::kJapaneseName);
    ASSERT_EQ(title.tracks.size(), 1u);
    EXPECT_EQ(title.tracks[0].isrc, "JPABC0000001");
    EXPECT_EQ(title.tracks[0].duration, 4321);
    EXPECT_EQ(title.tracks[0].audioCel, caraf::PackageFormOfReference(ReferenceOf(3)));
    ASSERT_EQ(title.tracks[0].slideshows.size(), 2u);
    const auto& slides = title.tracks[0].slideshows[1].slides;
    ASSERT_EQ(slides.size(), 4u);
    EXPECT_EQ(slides[2].imageCel, caraf::PackageFormOfReference(expectedReference));
    EXPECT_EQ(slides[2].name, caraf_test::kTable);
    // A picture that could not be copied keeps its original path in the description instead of a
    // package reference.
    EXPECT_EQ(slides[3].imageCel, (dir_ / "missing.jpg").string());
    EXPECT_FALSE(caraf_test::CheckWithOutsideTools(AsText(text), dir_).empty());
}

TEST_F(TitlePackageWriterTest, WritingOntoItsOwnSourceKeepsTheAudio)
{
    package_writer::PackageRequest request = TrackRequest();
    request.title.tracks[0].slideshows.clear();
    // No slideshow is selected, so only the descriptor, the id list and the audio are written:
    // three blocks.
    request.slideshowIndex = -1;
    package_writer::PackageResult result;
    // The target is also the file that the resolver's paths and offsets point into. The old
    // content must therefore be read completely before it is replaced, or the audio would come
    // from a half-written file.
    ASSERT_EQ(package_writer::WriteTitlePackage(sourcePath_, request, Resolver(), result), S_OK);

    Bytes file;
    const carf::Package package = ReadBack(sourcePath_, file);
    ASSERT_EQ(package.blocks.size(), 3u);
    const carf::Block* audio = package.FindAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(DataOf(file, *audio), audio_);
    EXPECT_EQ(DataOf(file, package.blocks[1]), idList_);
}

TEST_F(TitlePackageWriterTest, FailedWritesLeaveTheOldPackageIntact)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the directory is
        // passed in for the one case that builds a path.
        void (*change)(package_writer::PackageRequest& request, const std::string& dir);
    };
    const Case cases[] = {
        {"audio package unknown", [](auto& r, auto&) { r.title.tracks[0].audioCel = "pack://00,00"; }},
        {"audio file missing", [](auto& r, auto& d) { r.title.tracks[0].audioCel = d + "/none.aac"; }},
        {"rate the format cannot name", [](auto& r, auto&) { r.audio.sampleRate = 11025; }},
        {"seven channels", [](auto& r, auto&) { r.audio.channels = 7; }},
        {"id list package unknown", [](auto& r, auto&) { r.sourceReference = "pack://01,02"; }},
        {"no track", [](auto& r, auto&) { r.title.tracks.clear(); }},
    };
    const std::string path = (dir_ / "old.sdi").string();
    const std::string old = "the old package";
    for (const Case& c : cases) {
        // The old file and the request are renewed for each case, so a case cannot pass or fail
        // through what an earlier one left behind.
        WriteFile(path, old);
        package_writer::PackageRequest request = TrackRequest();
        c.change(request, dir_.string());
        package_writer::PackageResult result;
        EXPECT_EQ(package_writer::WriteTitlePackage(path, request, Resolver(), result), E_FAIL) << c.name;
        EXPECT_EQ(ReadFile(path), old) << c.name;
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_))
            ++files;
        // The three are the source package, the plain picture and the old package. A fourth would
        // be a leftover of the failed write.
        EXPECT_EQ(files, 3u) << c.name << ": a temporary file was left behind";
    }
}

TEST_F(TitlePackageWriterTest, AudioCopiedShortFailsTheWrite)
{
    // The registry names more bytes than the source holds: the package would point past its own end.
    package_writer::PackageRequest request = TrackRequest();
    const std::string path = (dir_ / "short.sdi").string();
    auto resolve = [base = Resolver()](std::string_view reference, zov::ResolvedPackUrl& out) {
        const bool ok = base(reference, out);
        // Every answer grows by one byte, but the audio is the last block of the source, so for it
        // the extra byte lies past the end of the file and the copy comes up short.
        out.size += 1;
        return ok;
    };
    package_writer::PackageResult result;
    EXPECT_EQ(package_writer::WriteTitlePackage(path, request, resolve, result), E_FAIL);
    // The target did not exist before, so a failed write must not leave even a partial file under
    // its name.
    EXPECT_FALSE(fs::exists(path));
}

TEST(TrackAudioFormatTest, FillsCodecFormatRateAndBitRate)
{
    struct Case {
        package_writer::TrackAudio track;
        bool ok;
        carf::AudioFormat expected;
    };
    // The last track value, when not zero, replaces the bit rate before it: 192000 wins over
    // 128000 and gives 192. The bit rate is kept in thousands and cut to one byte, so 300 becomes
    // 44. The refused rows each have one value outside the tables: the rate, the sample size or
    // the channel count.
    const Case cases[] = {
        {{1, 16000, 16, 2, 64000, 0}, true, {0, 0, 1, 5, 64}},
        {{2, 44100, 16, 2, 128000, 0}, true, {5, 0, 1, 1, 128}},
        {{2, 48000, 16, 1, 128000, 192000}, true, {10, 0, 0, 0, 192}},
        {{1, 32000, 24, 6, 300000, 0}, true, {0, 2, 6, 2, 300 & 0xFF}},
        {{1, 11025, 16, 2, 64000, 0}, false, {}},
        {{1, 44100, 8, 2, 64000, 0}, false, {}},
        {{1, 44100, 16, 0, 64000, 0}, false, {}},
    };
    for (const Case& c : cases) {
        carf::AudioFormat format;
        ASSERT_EQ(package_writer::AudioFormatOfTrack(c.track, format), c.ok) << c.track.sampleRate;
        // A refused track has no defined format to compare.
        if (!c.ok)
            continue;
        EXPECT_EQ(format.codec, c.expected.codec);
        EXPECT_EQ(format.quantizationIndex, c.expected.quantizationIndex);
        EXPECT_EQ(format.channelCode, c.expected.channelCode);
        EXPECT_EQ(format.sampleRateIndex, c.expected.sampleRateIndex);
        EXPECT_EQ(format.bitRate, c.expected.bitRate);
    }
}

}  // namespace

namespace {

TEST(PackageFileOpsTest, DeletingAReadOnlyPackageAnswersFiveAndKeepsIt)
{
    const fs::path dir = fs::temp_directory_path() / ("pkgdel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "p.sdi").string();
    WriteFile(path, "x");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(package_writer::DeletePackageFile(path.c_str()), package_writer::kPackageReadOnly);
    EXPECT_TRUE(fs::exists(path));
    // The read-only mark has to go before the file can be deleted, both by the call under test and
    // by the cleanup at the end.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(package_writer::DeletePackageFile(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
    // A file that is already gone gives the same answer as a read-only one, so callers cannot tell
    // the two apart by this code.
    EXPECT_EQ(package_writer::DeletePackageFile(path.c_str()), package_writer::kPackageReadOnly);
    fs::remove_all(dir);
}

TEST(PackageFileOpsTest, TrackPackageKeepsTheAudioPackagesIdPrefix)
{
    std::string reference;
    // The seventeenth byte is set as well, so the reference carries more than the 16 bytes that
    // the id takes over.
    uint8_t packageId[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11};
    uint8_t blockId[32] = {};
    zov::BuildPackUrl32(reference, packageId, blockId);
    uint8_t id[16];
    package_writer::TrackPackageId(reference, id);
    EXPECT_EQ(0, std::memcmp(id, packageId, 16));
    uint8_t first[16];
    uint8_t second[16];
    // A plain path carries no package id, so each call makes a new one; even the same path must
    // not give the same id twice.
    package_writer::TrackPackageId("C:\\a.aac", first);
    package_writer::TrackPackageId("C:\\a.aac", second);
    EXPECT_NE(0, std::memcmp(first, second, 16));
}

}  // namespace
