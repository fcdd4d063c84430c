// What lies in packages and on cards: file items read the bytes of a package block (judged by dd),
// tracks measure their content in the package registry and in whole clusters of a card.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/caraf/caraf_reader.h"
#include "core/carf/carf_package.h"
#include "core/package_writer/package_file_ops.h"
#include "core/track/card_clusters.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "package_registry.h"
#include "platform/drives/drives.h"
#include "platform/files/volume.h"
#include "platform/kernel/errors.h"
#include "platform/win32.h"
#include "tests/core_title/core_objects.h"
#include "tests/core_title/format_operation.h"
#include "tests/support/core/fake_card_plugin.h"

namespace core_title_test {
namespace {

namespace fs = std::filesystem;

// Only the leading bytes are written out and the rest are zero. The references below spell the
// same ids in hexadecimal, so a change here must be made there too.
const uint8_t kPackageId[32] = {0x11, 0x22, 0x33};
const uint8_t kBlockId[32] = {0xAA, 0xBB};
const uint8_t kOtherBlockId[32] = {0xCC};
const char kPackRef[] =
    "pack://1122330000000000000000000000000000000000000000000000000000000000,"
    "aabb000000000000000000000000000000000000000000000000000000000000";
const char kOtherBlockRef[] =
    "pack://1122330000000000000000000000000000000000000000000000000000000000,"
    "cc00000000000000000000000000000000000000000000000000000000000000";
// The block id is a registered one, so a lookup can fail only on the package id, which SetUp never
// registers.
const char kUnregisteredRef[] =
    "pack://9900000000000000000000000000000000000000000000000000000000000000,"
    "aabb000000000000000000000000000000000000000000000000000000000000";

// The block covers bytes 10 to 29 of the 64-byte file, which leaves 54 bytes from its start to the
// end of the file.
constexpr uint32_t kBlockOffset = 10;
constexpr uint32_t kBlockSize = 20;
constexpr size_t kPackageSize = 64;

// The bytes dd reads from a file, `count` bytes from `skip`.
std::vector<uint8_t> ReadWithDd(const fs::path& file, size_t skip, size_t count)
{
    // With bs=1 both skip and count are in bytes. The quotes keep a path with spaces in one piece.
    const std::string command = "dd if='" + file.string() + "' bs=1 skip=" + std::to_string(skip) +
                                " count=" + std::to_string(count) + " status=none";
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    // Without a pipe the result is empty, so a comparison with expected bytes fails instead of
    // passing unnoticed.
    if (pipe == nullptr)
        return bytes;
    // The character stays an int until it has been compared, since a data byte of 0xFF must not be
    // taken for EOF.
    for (int c = fgetc(pipe); c != EOF; c = fgetc(pipe))
        bytes.push_back(static_cast<uint8_t>(c));
    pclose(pipe);
    return bytes;
}

// A CARF package read back from a file, with the file's bytes.
struct ReadPackageFile {
    explicit ReadPackageFile(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The package is parsed from memory, and DataOf later opens a new source over the same
        // bytes, so they must stay unchanged for as long as blocks are read.
        carf::MemorySource source(bytes.data(), bytes.size());
        result = carf::ReadPackage(source, package);
    }
    // The data of a block; empty when there is none.
    std::vector<uint8_t> DataOf(const carf::Block* block) const
    {
        // A null block is accepted, so the result of a failed find can be passed straight in. The
        // empty data then fails the caller's comparison.
        std::vector<uint8_t> data;
        carf::MemorySource source(bytes.data(), bytes.size());
        if (block != nullptr) {
            EXPECT_EQ(carf::ReadBlockData(source, *block, data), carf::kCarfOk);
        }
        return data;
    }
    caraf::Title Description() const
    {
        // The description is the first descriptor block. If it is absent the parser gets zero
        // bytes, and the expectation below reports whatever it answers other than success.
        const std::vector<uint8_t> text = DataOf(package.FindFirst(carf::BlockType::kDescriptor));
        caraf::Title title;
        EXPECT_EQ(caraf::ReadTitleDescription(text.data(), text.size(), title), caraf::kReadOk);
        return title;
    }

    std::vector<uint8_t> bytes;
    carf::Package package;
    // Tests check this before they look at the package, because the constructor records a failed
    // read without reporting it.
    carf::CarfResult result{};
};

// A pack reference in the form a description holds it: the prefix dropped, the comma a question mark.
std::string PackageForm(const char* reference)
{
    std::string text = std::string(reference).substr(7);
    text[text.find(',')] = '?';
    return text;
}

// An event manager with a package registry that knows one package file of 64 bytes holding one block.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::FakeCardPlugIn::Install();
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder = fs::path(::testing::TempDir()) / ("core_title_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        package = folder / "package.carf";
        std::ofstream out(package, std::ios::binary);
        // Consecutive bytes differ by 7 modulo 256, so no value repeats within the 64 bytes and a
        // read from a wrong offset cannot match. Byte 10 is 73, for example, and byte 40 is 283 &
        // 0xFF = 27.
        for (size_t i = 0; i < kPackageSize; ++i)
            out.put(static_cast<char>((i * 7 + 3) & 0xFF));
        // Closing flushes the bytes, so that dd and the file items, which open the file by its
        // path, see all 64.
        out.close();

        eventManager = CoreModule::Make<IEventManager>(2);
        ASSERT_NE(eventManager.get(), nullptr);
        eventManager->Create();
        ASSERT_EQ(eventManager->GetPackageRegistry(&registry), S_OK);
        ASSERT_NE(registry, nullptr);
        // The package is registered first with its path, and its entries then add offset, size and
        // text under the same package id.
        registry->AddPackage(kPackageId, 32, package.string().c_str(), 0);
        registry->AddEntry(kPackageId, 32, kBlockId, 32, kBlockOffset, kBlockSize);
        registry->AddEntryText(kPackageId, 32, kBlockId, 32, "cover.jpg");
        // The library keeps a plain pointer, and the reference stays with the fixture. Tracks and
        // titles reach the registry by way of this library.
        library.eventManager = eventManager.get();
    }
    void TearDown() override
    {
        // The manager is released while the fake plug-in is still installed and the package file
        // still exists.
        eventManager.Reset();
        test_support::FakeCardPlugIn::Uninstall();
        fs::remove_all(folder);
    }

    // Init is expected to succeed even for a reference that resolves to nothing or with a null
    // manager. Such failures show up later, when the size or the data is asked for.
    Ref<IFileItem> Item(const char* fileCel, IEventManager* manager)
    {
        Ref<IFileItem> item = MakeFileItem();
        EXPECT_EQ(item->Init(manager, "F1", "cover", "image/jpeg", fileCel), S_OK);
        return item;
    }

    fs::path folder;
    fs::path package;
    FakeLibrary library;
    Ref<IEventManager> eventManager;
    IPackageRegistry* registry = nullptr;  // the event manager's
};

TEST_F(PackageTest, FileItemReadsItsBlockAsDdDoes)
{
    Ref<IFileItem> item = Item(kPackRef, eventManager.get());
    EXPECT_EQ(Text(item.get(), &IFileItem::GetId), "F1");
    EXPECT_EQ(Text(item.get(), &IFileItem::GetName), "cover");
    EXPECT_EQ(Text(item.get(), &IFileItem::GetType), "image/jpeg");
    EXPECT_EQ(Text(item.get(), &IFileItem::GetFileCel), kPackRef);
    EXPECT_EQ(Text(item.get(), &IFileItem::GetEntryText), "cover.jpg");

    int32_t size = -1;
    ASSERT_EQ(item->GetDataSize(&size), S_OK);
    // This has to stop the test, because the size goes to ReadData as the count for a buffer of
    // exactly kBlockSize bytes.
    ASSERT_EQ(size, static_cast<int32_t>(kBlockSize));
    std::vector<uint8_t> bytes(kBlockSize);
    ASSERT_EQ(item->ReadData(bytes.data(), size), S_OK);
    EXPECT_EQ(bytes, ReadWithDd(package, kBlockOffset, kBlockSize));

    // Asked for more, it reads on into what follows the block.
    bytes.assign(kBlockSize + 8, 0);
    // The read covers bytes 10 to 37, still inside the file, so it succeeds. The block's size does
    // not limit ReadData, and a caller has to ask for no more than GetDataSize gave.
    ASSERT_EQ(item->ReadData(bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
    EXPECT_EQ(bytes, ReadWithDd(package, kBlockOffset, kBlockSize + 8));
}

TEST_F(PackageTest, FileItemReportsAShortReadAtTheEndOfThePackage)
{
    Ref<IFileItem> item = Item(kPackRef, eventManager.get());
    std::vector<uint8_t> bytes(kPackageSize, 0);
    // Sixty-four bytes are asked for from offset 10, but only 54 remain.
    EXPECT_EQ(item->ReadData(bytes.data(), static_cast<int32_t>(bytes.size())),
              HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    // dd gets the same request and also stops at the end of the file, which gives the 54 bytes to
    // compare with.
    const std::vector<uint8_t> tail = ReadWithDd(package, kBlockOffset, kPackageSize);
    ASSERT_EQ(tail.size(), kPackageSize - kBlockOffset);
    // The bytes that could be read are delivered in spite of the error. Only the front of the
    // buffer is compared, since the last 10 bytes have no counterpart in the file.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.begin()));
    // A negative count is refused as an argument error, distinct from the end-of-file result
    // above.
    EXPECT_EQ(item->ReadData(bytes.data(), -1), E_INVALIDARG);
}

TEST_F(PackageTest, FileItemReadsAPlainPathFromItsStart)
{
    // A plain path needs no lookup, so the item stands for the whole file: its size is 64 and
    // reading starts at byte 0.
    Ref<IFileItem> item = Item(package.string().c_str(), nullptr);  // no registry needed
    int32_t size = -1;
    ASSERT_EQ(item->GetDataSize(&size), S_OK);
    EXPECT_EQ(size, static_cast<int32_t>(kPackageSize));
    std::vector<uint8_t> bytes(16);
    ASSERT_EQ(item->ReadData(bytes.data(), 16), S_OK);
    EXPECT_EQ(bytes, ReadWithDd(package, 0, 16));
    BSTR text = nullptr;
    // The entry text comes from a registry entry, which a plain path does not have.
    EXPECT_EQ(item->GetEntryText(&text), E_FAIL);
}

TEST_F(PackageTest, FileItemFailsCleanlyWhenItsBytesCannotBeFound)
{
    struct Case {
        const char* name;
        std::string fileCel;
        bool withEventManager;
    };
    // Each row breaks one step of finding the bytes: the package lookup, the block lookup, the
    // registry itself, the file, or the reference. The other block is unregistered in this fixture
    // and is added only by tests that need it.
    const Case cases[] = {
        {"unregistered package", kUnregisteredRef, true},
        {"unregistered block", kOtherBlockRef, true},
        {"pack reference without a registry", kPackRef, false},
        {"missing plain file", (folder / "missing.jpg").string(), true},
        {"empty file cel", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<IFileItem> item = Item(c.fileCel.c_str(), c.withEventManager ? eventManager.get() : nullptr);
        int32_t size = -1;
        EXPECT_EQ(item->GetDataSize(&size), E_FAIL);
        // The size was -1 before the call, so 0 shows that the item writes the out parameter even
        // when it fails.
        EXPECT_EQ(size, 0);
        // The fill pattern shows that a failed read leaves the caller's buffer untouched.
        std::vector<uint8_t> bytes(8, 0x5A);
        EXPECT_EQ(item->ReadData(bytes.data(), 8), E_FAIL);
        EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0x5A));
    }
    Ref<IFileItem> unregistered = Item(kUnregisteredRef, eventManager.get());
    BSTR text = nullptr;
    EXPECT_EQ(unregistered->GetEntryText(&text), E_FAIL);
    // Take gives "<null>" for a null pointer, so this expects a real, empty string to be handed
    // out along with the failure.
    EXPECT_EQ(Take(text), "");
}

TEST_F(PackageTest, ContentSizeIsTheAudioBlockSize)
{
    // This block is registered with size 0, so its row tests an empty block and not a failed
    // lookup.
    registry->AddEntry(kPackageId, 32, kOtherBlockId, 32, 40, 0);
    struct Case {
        const char* audioCel;
        HRESULT result;
        int32_t bytes;
    };
    const Case cases[] = {
        {kPackRef, S_OK, static_cast<int32_t>(kBlockSize)},
        {kOtherBlockRef, E_FAIL, 0},    // an empty block
        {kUnregisteredRef, E_FAIL, 0},  // the registry's own failure
        {"c:\\music\\a.mp3", E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audioCel);
        Ref<ITrack> track = MakeTrack();
        track->Init(&library);
        track->SetAudioCel(c.audioCel);
        // Starting from -1 proves that the failing rows really set the size to 0.
        int32_t bytes = -1;
        EXPECT_EQ(track->GetContentSize(&bytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(PackageTest, TitleFindsAPackTrackByItsPackageFilePath)
{
    Ref<ITitle> title = MakeTitle();
    title->Init(&library, 0, 0, nullptr);
    Ref<ITrack> unresolved = MakeTrack();
    unresolved->SetAudioCel(kUnregisteredRef);  // resolves to no path: never a match
    Ref<ITrack> packed = MakeTrack();
    packed->SetAudioCel(kPackRef);
    // The unresolved track goes in first, so a search in track order has to get past it before it
    // reaches the match.
    title->AddTrack(unresolved.get());
    title->AddTrack(packed.get());
    ITrack* found = nullptr;
    // The track holds only a pack reference, so the match depends on the registry turning that
    // into the path of the package file.
    EXPECT_EQ(title->FindTrackByPath(package.string().c_str(), &found), S_OK);
    EXPECT_EQ(found, packed.get());
    // The pointer still holds the previous match here, so the null expected next proves that a
    // miss clears it.
    title->FindTrackByPath((package.string() + ".old").c_str(), &found);
    EXPECT_EQ(found, nullptr);
}

// A title whose tracks play registered package blocks.
class TitlePackageTest : public PackageTest {
protected:
    void SetUp() override
    {
        // The base comes first, because it creates the folder and the registry used below.
        PackageTest::SetUp();
        registry->AddEntry(kPackageId, 32, kOtherBlockId, 32, kOtherOffset, kBlockSize);
        target = folder / "written.sdi";
        // The holder takes a pointer over without adding a reference, as in MakeSequence, so the
        // one it will give back is added here.
        operation->AddRef();
    }
    // Makes a title with one track per reference. The tracks also stay in the fixture's list, so
    // that a test can reach them by index and decide when to let them go.
    Ref<ITitle> Title(int32_t readOnly, const std::vector<const char*>& audioCels)
    {
        Ref<ITitle> title = MakeTitle();
        title->Init(&library, 0, readOnly, nullptr);
        title->SetName("Mix");
        for (const char* cel : audioCels) {
            tracks.push_back(MakeTrack());
            tracks.back()->Init(&library);
            tracks.back()->SetAudioCel(cel);
            // The writer looks the format up by the audio reference through FindName, which hands
            // back the operation's address as an integer. No reference is counted there, so the
            // fixture's holder must keep the operation alive.
            library.names[cel] = reinterpret_cast<intptr_t>(operation.get());  // the audio's format
            title->AddTrack(tracks.back().get());
        }
        return title;
    }

    // The second block covers bytes 40 to 59 and shares none with the first, so mixed-up blocks
    // give different data.
    static constexpr uint32_t kOtherOffset = 40;
    fs::path target;
    Ref<FormatOperation> operation{new FormatOperation(kAspKindOwnAac)};
    std::vector<Ref<ITrack>> tracks;
};

TEST_F(TitlePackageTest, PlaylistPackageNamesEachTracksPackageBlock)
{
    Ref<ITitle> title = Title(0, {kPackRef, kOtherBlockRef});
    ASSERT_EQ(title->SavePackage(target.string().c_str()), S_OK);

    const ReadPackageFile written(target);
    ASSERT_EQ(written.result, carf::kCarfOk);
    // The description is the only block: a playlist refers to its audio where it already lies and
    // copies none of it.
    ASSERT_EQ(written.package.blocks.size(), 1u);
    const caraf::Title read = written.Description();
    EXPECT_EQ(read.name, "Mix");
    EXPECT_EQ(read.upc, Text(title.get(), &ITitle::GetUpc));  // the new id stays in the title
    ASSERT_EQ(read.tracks.size(), 2u);
    EXPECT_EQ(read.tracks[0].audioCel, PackageForm(kPackRef));
    EXPECT_EQ(read.tracks[1].audioCel, PackageForm(kOtherBlockRef));
}

TEST_F(TitlePackageTest, WritablePlaylistWritesToItsOwnPathOnlyWhenNoneIsGiven)
{
    // The refused title comes first, while the target does not exist yet, so that the check below
    // can tell that nothing was written.
    Ref<ITitle> readOnly = Title(1, {kPackRef});
    readOnly->SetPackagePath(target.string().c_str());
    EXPECT_EQ(readOnly->WritePackage(nullptr, 0), E_FAIL);
    EXPECT_FALSE(fs::exists(target));

    Ref<ITitle> playlist = Title(0, {kPackRef, kOtherBlockRef});
    playlist->SetPackagePath(target.string().c_str());
    // A null path makes the title write to the path set just before.
    ASSERT_EQ(playlist->WritePackage(nullptr, 0), S_OK);
    const ReadPackageFile written(target);
    ASSERT_EQ(written.result, carf::kCarfOk);
    EXPECT_EQ(written.Description().tracks.size(), 2u);
}

TEST_F(TitlePackageTest, TrackPackageCopiesTheAudioBlockAndKeepsThePackageId)
{
    Ref<ITitle> title = Title(1, {kOtherBlockRef});
    ASSERT_EQ(title->WriteTrackPackage(target.string().c_str()), S_OK);

    const ReadPackageFile written(target);
    ASSERT_EQ(written.result, carf::kCarfOk);
    // The written audio must equal bytes 40 to 59 of the source package, as dd reads them.
    EXPECT_EQ(written.DataOf(written.package.FindAudio()), ReadWithDd(package, kOtherOffset, kBlockSize));
    // The comparison takes the first 16 bytes of the 32-byte registered id. It shows that the new
    // file goes on under the source package's id.
    EXPECT_EQ(std::vector<uint8_t>(written.package.header.packageId, written.package.header.packageId + 16),
              std::vector<uint8_t>(kPackageId, kPackageId + 16));
    EXPECT_EQ(written.Description().tracks.size(), 1u);
}

TEST_F(TitlePackageTest, ASlideFromAPlainFileTakesItsNewReferenceInsideTheWrittenPackage)
{
    Ref<ITitle> title = Title(1, {kOtherBlockRef});
    // The picture is an ordinary file outside any package, unlike the second page's, which is
    // already a registered block.
    const fs::path picture = folder / "slide.png";
    std::ofstream(picture, std::ios::binary) << "picture bytes";
    Ref<IPageSequence> slides = CoreModule::Make<IPageSequence>(8);
    Ref<IPageController> controller = CoreModule::Make<IPageController>(9);
    controller->Init(eventManager.get(), 2, "Slides");
    // The sequence is tied to track 1, the number of the title's only track, and is attached to
    // that track below.
    slides->Init2(eventManager.get(), controller.get(), 1, 3000);
    Ref<IMenuPage> plain = CoreModule::Make<IMenuPage>(7);
    plain->Init2(slides.get(), controller.get(), picture.string().c_str(), "s1", "", -1);
    Ref<IMenuPage> packed = CoreModule::Make<IMenuPage>(7);
    packed->Init2(slides.get(), controller.get(), kPackRef, "s2", "", -1);
    slides->AddPage(plain.get(), 0, -1);
    slides->AddPage(packed.get(), 0, -1);
    tracks[0]->AddPageSequence(slides.get());

    ASSERT_EQ(title->WriteTrackPackage(target.string().c_str()), S_OK);
    // Writing changes the page itself: its picture path has become a pack reference. The text is
    // copied into a string so that it no longer depends on the page.
    const std::string moved = plain->GetImageCel();
    uint8_t packageId[32] = {};
    uint8_t blockId[32] = {};
    // The ids below mean nothing unless the reference parses, so the test stops here and prints
    // what it got.
    ASSERT_TRUE(zov::ParsePackUrl(moved, packageId, 32, blockId, 32)) << moved;
    const ReadPackageFile written(target);
    ASSERT_EQ(written.result, carf::kCarfOk);
    // The new reference must name the package just written, so its leading 16 bytes are held
    // against the id in that file's header.
    EXPECT_EQ(std::vector<uint8_t>(packageId, packageId + 16),
              std::vector<uint8_t>(written.package.header.packageId, written.package.header.packageId + 16));
    EXPECT_STREQ(packed->GetImageCel(), kPackRef);  // a picture already in a package keeps its reference
    tracks.clear();  // the sequence goes with its track, while the event manager it tells still lives
}

TEST_F(TitlePackageTest, TrackPackageNeedsOneTrackOfAReadOnlyTitle)
{
    // This title is read-only but has two tracks, and the next has one track but is writable, so
    // each breaks just one of the two conditions.
    Ref<ITitle> two = Title(1, {kPackRef, kOtherBlockRef});
    EXPECT_EQ(two->WriteTrackPackage(target.string().c_str()), E_FAIL);
    Ref<ITitle> writable = Title(0, {kPackRef});
    EXPECT_EQ(writable->WriteTrackPackage(target.string().c_str()), E_FAIL);
    // Both attempts used the same target, so one check covers them.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(TitlePackageTest, FailedWriteLeavesTheOldPackageIntact)
{
    Ref<ITitle> title = Title(1, {kUnregisteredRef});  // audio that resolves to no package
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the write is tried.
    std::ofstream(target, std::ios::binary) << "old package";
    EXPECT_EQ(title->WriteTrackPackage(target.string().c_str()), E_FAIL);
    std::ifstream in(target, std::ios::binary);
    // The whole file is compared, so a truncated, extended or partly overwritten target would
    // fail.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old package");
}

TEST_F(TitlePackageTest, DeletePackageRemovesOnlyAWritablePlaylistsWritableFile)
{
    std::ofstream(target, std::ios::binary) << "x";
    Ref<ITitle> notWritable = Title(1, {});
    notWritable->SetPackagePath(target.string().c_str());
    // The file itself is writable at this point, so the refusal can come only from the title being
    // read-only.
    EXPECT_EQ(notWritable->DeletePackage(), E_FAIL);

    Ref<ITitle> playlist = Title(0, {});
    playlist->SetPackagePath(target.string().c_str());
    // All three write bits go, so the file counts as read-only for owner, group and others alike.
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(playlist->DeletePackage(), package_writer::kPackageReadOnly);
    EXPECT_TRUE(fs::exists(target));

    // Giving the owner's bit back is enough for the deletion to succeed.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(playlist->DeletePackage(), S_OK);
    EXPECT_FALSE(fs::exists(target));
    // The file is gone by now, and a missing file is answered with the same code as a read-only
    // one.
    EXPECT_EQ(playlist->DeletePackage(), package_writer::kPackageReadOnly);  // attributes no longer readable
}

TEST(CardClusters, SizesRoundUpToWholeClustersWithoutWrapping)
{
    struct Case {
        uint64_t size;
        uint64_t cluster;
        uint64_t kilobytes;
    };
    // Sizes round up to clusters, but the total rounds down to kilobytes. One byte in 512-byte
    // clusters takes 512 bytes, which gives 0, and 1025 bytes take three clusters, 1536 bytes,
    // which gives 1.
    const Case cases[] = {
        {0, 32768, 0},          {1, 32768, 32},          {32768, 32768, 32},
        {32769, 32768, 64},     {1, 512, 0},             {1025, 512, 1},
        {0xFFFFFFFFu, 32768, 4194304},  // 32-bit arithmetic would wrap to 0 here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " in " << c.cluster);
        EXPECT_EQ(zov::KilobytesInClusters(c.size, c.cluster), c.kilobytes);
    }
}

// A drive whose only service is its free-space figures.
class ClusterVolume : public platform::files::Volume {
public:
    // The cluster size is the product of both figures: 64 sectors of 512 bytes make 32768.
    ClusterVolume(DWORD sectorsPerCluster, DWORD bytesPerSector)
    {
        space_.sectorsPerCluster = sectorsPerCluster;
        space_.bytesPerSector = bytesPerSector;
    }
    UINT DriveType() const override { return DRIVE_REMOVABLE; }
    DWORD Open(const std::string&, const platform::files::OpenRequest&,
               std::shared_ptr<platform::files::FileObject>*, bool*) override
    {
        return ERROR_NOT_SUPPORTED;
    }
    DWORD Stat(const std::string&, platform::files::FileInfo*) override { return ERROR_FILE_NOT_FOUND; }
    DWORD SetAttributes(const std::string&, DWORD) override { return ERROR_NOT_SUPPORTED; }
    DWORD Delete(const std::string&) override { return ERROR_NOT_SUPPORTED; }
    DWORD Rename(const std::string&, const std::string&, bool) override { return ERROR_NOT_SUPPORTED; }
    DWORD CreateDirectory(const std::string&) override { return ERROR_NOT_SUPPORTED; }
    DWORD RemoveDirectory(const std::string&) override { return ERROR_NOT_SUPPORTED; }
    DWORD List(const std::string&, std::vector<platform::files::FileInfo>*) override { return ERROR_NOT_SUPPORTED; }
    DWORD Space(platform::files::SpaceInfo* space) override
    {
        *space = space_;
        return ERROR_SUCCESS;
    }
    DWORD Information(platform::files::VolumeInfo*) override { return ERROR_NOT_SUPPORTED; }

private:
    platform::files::SpaceInfo space_;
};

// A card title on device 1, whose drive is Q: with 32 KB clusters unless a test maps another.
class CardSizeTest : public PackageTest {
protected:
    static constexpr char kDrive = 'Q';
    void SetUp() override
    {
        PackageTest::SetUp();
        // The base fixture has installed the fake already. This call is for the reference it
        // returns, through which tests change the card's answers.
        cards = &test_support::FakeCardPlugIn::Install();
        // Drive numbers count from 1 for A, so Q is 17.
        cards->status.drive = kDrive - 'A' + 1;
        MapCluster(64, 512);
        cardTitle = MakeTitle();
        cardTitle->Init(&library, 3, 0, nullptr);
        // The first number names the device, here 1. A test below shows that 0 is refused.
        cardTitle->SetPackagePath("sdcard://00000001,00000002");
        track = MakeTrack();
        track->Init(&library);
        track->SetAudioCel(kPackRef);
    }
    void TearDown() override
    {
        // The mapping is not owned by the fixture, so it would stay in place for later tests if it
        // were not removed here.
        platform::drives::UnmapDrive(kDrive);
        PackageTest::TearDown();
    }
    static void MapCluster(DWORD sectors, DWORD bytes)
    {
        platform::drives::MapDrive(kDrive, std::make_shared<ClusterVolume>(sectors, bytes));
    }
    test_support::FakeCardPlugIn* cards = nullptr;
    Ref<ITitle> cardTitle;
    Ref<ITrack> track;
};

TEST_F(CardSizeTest, ContentAndFirstSequencePagesCountInWholeClusters)
{
    int32_t kilobytes = -1;
    ASSERT_EQ(track->GetSizeOnCard(&kilobytes, cardTitle.get()), S_OK);
    EXPECT_EQ(kilobytes, 32);  // 20 bytes take one cluster

    auto sequence = MakeSequence(2, "show", 0, 0, -1);
    // These pages add 32, 64, 0 and 0 KB: 32769 bytes spill into a second cluster, and a page
    // whose size query fails counts as nothing without failing the total.
    for (int64_t size : {int64_t{32768}, int64_t{32769}, int64_t{-1}, int64_t{0}}) {
        auto* page = new FakePage(size);
        // A new object starts without a reference. The sequence adds its own in AddPage, so after
        // the Release below it is the page's only owner.
        page->AddRef();
        sequence->AddPage(page, 0, -1);
        page->Release();
    }
    // Its one-byte page would add another 32 KB if sequences after the first were counted.
    auto second = MakeSequence(2, "ignored", 0, 0, -1);
    auto* page = new FakePage(1);
    page->AddRef();
    second->AddPage(page, 0, -1);
    page->Release();
    track->AddPageSequence(sequence.get());
    track->AddPageSequence(second.get());
    ASSERT_EQ(track->GetSizeOnCard(&kilobytes, cardTitle.get()), S_OK);
    // The content's 32 KB plus 96 KB of pages make 128.
    EXPECT_EQ(kilobytes, 32 + 32 + 64);
}

TEST_F(CardSizeTest, TitlesThatAreNotOnACardOrNameNoDeviceAreRefused)
{
    struct Case {
        const char* name;
        int32_t kind;
        const char* path;
    };
    // The first row has a valid card path but the wrong kind of title, and the other two have an
    // accepted kind with an unusable path.
    const Case cases[] = {
        {"library title", 0, "sdcard://00000001,00000002"},
        {"device 0", 3, "sdcard://00000000,00000002"},
        {"plain path", 2, "c:\\card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ITitle> title = MakeTitle();
        title->Init(&library, c.kind, 0, nullptr);
        title->SetPackagePath(c.path);
        int32_t kilobytes = -1;
        EXPECT_EQ(track->GetSizeOnCard(&kilobytes, title.get()), E_INVALIDARG);
    }
    int32_t kilobytes = -1;
    EXPECT_EQ(track->GetSizeOnCard(&kilobytes, nullptr), E_INVALIDARG);
}

TEST_F(CardSizeTest, ADriveWithoutAClusterSizeOrACardLayerFailure)
{
    // Zero sectors make a cluster size of 0, to which nothing can be rounded, so the call must
    // fail.
    MapCluster(0, 512);
    int32_t kilobytes = -1;
    EXPECT_EQ(track->GetSizeOnCard(&kilobytes, cardTitle.get()), E_FAIL);

    // The good mapping is restored first, so that the next failure can come only from the card
    // layer.
    MapCluster(64, 512);
    cards->statusResult = 7;
    // The card layer's own code is passed through unchanged, not turned into E_FAIL.
    EXPECT_EQ(track->GetSizeOnCard(&kilobytes, cardTitle.get()), 7);
    // The status is reset so that the missing table alone causes the last failure.
    cards->statusResult = 0;
    cards->handsOutTables = false;  // the forwarding export answers without a table
    EXPECT_EQ(track->GetSizeOnCard(&kilobytes, cardTitle.get()), E_FAIL);
}

}  // namespace
}  // namespace core_title_test
