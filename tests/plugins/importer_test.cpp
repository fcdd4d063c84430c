// The package importer through a plug-in object over a real library and event manager of the core, with
// stream operations that record what the importer asks of them.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content_library.h"
#include "core_factories.h"
#include "core/caraf/caraf_document.h"
#include "core/caraf/cel_reference.h"
#include "core/util/bstr_text.h"
#include "core/util/hex_ids.h"
#include "event_manager.h"
#include "event_manager_events.h"
#include "package_registry.h"
#include "platform/debug/debug.h"
#include "platform/loader/loader.h"
#include "plugins/importer/crc16_genibus.h"
#include "plugins/importer/dom_helpers.h"
#include "tests/plugins/package_fixture.h"
#include "tests/plugins/test_plugin.h"
#include "tests/support/core/null_stream_operation.h"
#include "tests/support/core/recording_listener.h"
#include "tests/support/temp_folder.h"

namespace {

using plugins_test::Attributes;
using plugins_test::BuildPackage;
using plugins_test::Bytes;
using plugins_test::FixtureBlock;
using plugins_test::Format;

// The arguments of one SetFormat call in the order they arrive. The defaulted comparison lets
// whole vectors of calls be compared in one EXPECT_EQ.
struct FormatCall {
    int32_t rate, bits, channels, a, b;
    bool operator==(const FormatCall&) const = default;
};

// Stands in for the real stream operations: it keeps what Init, SetFormat and SetUserWord were
// given and answers S_OK, while the rest of the interface falls to NullStreamOperation. The tests
// read its public fields after the import has returned.
class RecordingStream final : public test_support::NullStreamOperation {
public:
    // The description must not be null, because it is assigned to a std::string. The event manager
    // and the last argument are ignored.
    HRESULT Init(const char* description, IEventManager*, int32_t) override
    {
        description_ = description;
        return S_OK;
    }
    HRESULT SetFormat(int32_t rate, int32_t bits, int32_t channels, int32_t a, int32_t b) override
    {
        // Calls are appended, not overwritten, so a format set twice, or not at all, shows in the
        // vector's length.
        formats.push_back({rate, bits, channels, a, b});
        return S_OK;
    }
    HRESULT SetUserWord(int32_t word) override
    {
        // Kept as a list for the same reason: the tests expect exactly one word for each package
        // that has a descriptor.
        userWords.push_back(word);
        return S_OK;
    }
    // Gives back the text Init received, converted to a new BSTR on each call, so the stream can
    // be recognised by the reference it was made for.
    HRESULT GetDescription(BSTR* out) override
    {
        *out = zov::NarrowToBstr(description_);
        return S_OK;
    }
    std::string description_;
    std::vector<FormatCall> formats;
    std::vector<int32_t> userWords;
};

// Returned by reference because the fixture changes the list itself: SetUp empties it, and
// TearDown walks it to release the streams.
std::vector<RecordingStream*>& MadeStreams()
{
    return plugins_test::MadeStreams<RecordingStream>();
}

// The expected form of a full block reference: two ids of 64 hex digits each, split by a comma.
// Only the last byte of the package id is set, as in the ids HasEntry builds. PackUrl(0x42, "01")
// gives 62 zeros and "42", a comma, then 62 zeros and "01". An empty blockHex gives the all-zero
// block id.
std::string PackUrl(uint8_t packageByte, const std::string& blockHex)
{
    // "%x" prints one digit for values below 16, so a "0" goes in front to keep the package id at
    // 64 digits; the buffer holds two digits and the terminator. blockHex must not be longer than
    // 64 characters, or the unsigned subtraction for its padding wraps.
    return "pack://" + std::string(62, '0') + (packageByte < 16 ? "0" : "") +
           [&] { char b[3]; snprintf(b, sizeof b, "%x", packageByte); return std::string(b); }() + "," +
           std::string(64 - blockHex.size(), '0') + blockHex;
}

// Runs each test against a fresh event manager, library and package registry. A test writes
// packages with Write, loads them with Import, then looks at three places: the library's titles,
// the registry's entries and the events the listener heard. The streams made on the way are
// reached through MadeStreams.
class ImporterTest : public ::testing::Test {
protected:
    // Builds the core objects in dependency order: the manager and the library must both exist
    // before each is told of the other, and the registry is asked of the manager. The listener is
    // added before any import, so it hears every event an import sends.
    void SetUp() override
    {
        // TearDown releases the streams but leaves their pointers in the list, so it has to be
        // emptied before this test counts its own.
        MadeStreams().clear();
        events_ = CreateCoreObject<IEventManager>(2);
        library_ = CreateCoreObject<IContentLibrary>(11);
        ASSERT_TRUE(events_ && library_);
        events_->Create();
        library_->SetEventManager(events_);
        events_->SetLibrary(library_);
        events_->AddListener(&listener_, &cookie_);
        events_->GetPackageRegistry(&registry_);
    }
    // The listener goes first, so it is not called for what the teardown itself causes. The titles
    // are removed while library and manager still work, since titles hold on to streams. The
    // reference the test keeps on each stream is dropped last, when nothing else needs the object.
    void TearDown() override
    {
        events_->RemoveListener(cookie_);
        library_->RemoveAllTitles();
        library_->Release();
        events_->Shutdown();
        events_->Release();
        for (RecordingStream* stream : MadeStreams())
            stream->Release();
    }

    // Puts the file in the test's own temporary folder and returns its full path, so the call can
    // be nested directly inside Import. Tests that import the whole folder ignore the result.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder_.path() + "/" + name;
        plugins_test::WriteFile(path, bytes);
        return path;
    }
    // Runs one import through the test plug-in; the path may name a single package or a folder.
    // The same maker is registered under 0 and 10, the two codec numbers the tests pass to Format,
    // so either kind of audio block ends up as a RecordingStream.
    void Import(const std::string& path, std::string extension = "sdi")
    {
        const auto make = &plugins_test::MakeStream<RecordingStream>;
        plugins_test::ImportWithTestPlugIn(path, library_, {{0, make}, {10, make}}, std::move(extension));
    }
    // Counts from 0, unlike GetTrackAt, whose first track is 1. The pointer starts as null, so a
    // lookup that sets nothing returns null.
    ITitle* TitleAt(int index)
    {
        ITitle* title = nullptr;
        library_->GetTitle(index, &title);
        return title;
    }
    int TitleCount()
    {
        int32_t count = 0;
        library_->GetTitleCount(&count);
        return count;
    }
    // Looks a block up by ids that are zero except for their last byte, which is how the fixture's
    // packages are numbered. The offset is written even when nothing is found, so it means
    // something only when the result is true.
    bool HasEntry(uint8_t packageByte, uint8_t blockByte, uint32_t* offset = nullptr)
    {
        uint8_t package[32] = {}, block[32] = {};
        package[31] = packageByte;
        block[31] = blockByte;
        uint32_t o = 0, s = 0;
        const bool found = registry_->FindEntry(package, 32, block, 32, &o, &s) == S_OK;
        if (offset)
            *offset = o;
        return found;
    }
    // The result of the lookup is dropped, so an empty string does not tell a missing entry from
    // an entry without text. Use HasEntry where that difference matters.
    std::string EntryText(uint8_t packageByte, uint8_t blockByte)
    {
        uint8_t package[32] = {}, block[32] = {};
        package[31] = packageByte;
        block[31] = blockByte;
        BSTR text = nullptr;
        registry_->FindEntryText(package, 32, block, 32, &text);
        return zov::TakeNarrow(text);
    }
    // The codes in the order they were heard. Several damaged files in one folder can report in
    // either order, so a test with more than one code sorts them first.
    std::vector<int32_t> ErrorCodes()
    {
        std::vector<int32_t> codes;
        for (const auto& heard : listener_.heard) {
            // The id is checked before As is used, because the id tells which event structure the
            // record holds.
            if (heard.id == kEventError)
                codes.push_back(heard.As<AspErrorEvent>().code);
        }
        return codes;
    }
    int Count(int32_t id)
    {
        int n = 0;
        for (const auto& heard : listener_.heard)
            n += heard.id == id;
        return n;
    }

    test_support::TempFolder folder_;
    IEventManager* events_ = nullptr;
    IContentLibrary* library_ = nullptr;
    IPackageRegistry* registry_ = nullptr;
    // The event manager is given this member's address, so it must be removed there before the
    // fixture object goes away.
    test_support::RecordingListener listener_;
    int32_t cookie_ = 0;
};

// The smallest description that gives a title with one track. The audio reference "?01" has
// nothing before the question mark, which means block 1 of the package holding the description. It
// is also put into packages without such a block, since a title needs no audio to be listed. TITLE
// and PLAYLIST carry different names to show which one is used.
const char* kSimpleDescription =
    "<?xml version=\"1.0\" encoding=\"shift_jis\"?>"
    "<CARAF><TITLE NAME=\"A\"><PLAYLIST NAME=\"B\" ARTIST=\"Art\">"
    "<TRACK ID=\"t1\" NAME=\"One\" AUDIO_CEL=\"?01\" DURATION=\"0:3:25:50\"/></PLAYLIST></TITLE></CARAF>";

// The plain case from end to end. Block 1 is audio and block 2 the descriptor; one import must
// give two registry entries, one stream with its format and check word, and one title whose track
// points back at block 1.
TEST_F(ImporterTest, AudioAndDescriptorRegisterTwoEntriesOneStreamThenTheTitle)
{
    const auto path = Write("p.sdi", BuildPackage(0x42, {{0, 1, Attributes({{0, Format(0, 0x11, 1, 128)}}),
                                                          std::vector<uint8_t>(100, 7)},
                                                         {5, 2, {}, Bytes(kSimpleDescription)}}));
    Import(path);
    EXPECT_TRUE(HasEntry(0x42, 1));
    EXPECT_TRUE(HasEntry(0x42, 2));
    ASSERT_EQ(MadeStreams().size(), 1u);
    RecordingStream* stream = MadeStreams()[0];
    EXPECT_EQ(stream->description_, PackUrl(0x42, "01"));
    // The format byte 0x11 splits into two halves: the high 1 stands for 20 bits and the low 1 for
    // 2 channels. Rate code 1 is 44100, and 128 kilobits become 128000.
    EXPECT_EQ(stream->formats, (std::vector<FormatCall>{{44100, 20, 2, 128000, 0}}));
    EXPECT_EQ(Count(kEventStreamAdded), 1);
    EXPECT_EQ(Count(kEventTrackAdded), 1);
    // The descriptor's check value reaches the package's streams.
    const std::string description = kSimpleDescription;
    // The check value is taken over the description's raw bytes as they lie in the package, not
    // over decoded text. Comparing the whole vector also proves that the word was set only once.
    EXPECT_EQ(stream->userWords, (std::vector<int32_t>{importer::Crc16Genibus(
                                     reinterpret_cast<const uint8_t*>(description.data()), description.size())}));
    // Asserted, not just expected, because the title at index 0 is used without a null check
    // below.
    ASSERT_EQ(TitleCount(), 1);
    ITitle* title = TitleAt(0);
    EXPECT_EQ(zov::TakeNarrow([&] { BSTR b = nullptr; title->GetName(&b); return b; }()), "B");
    // Starts at -1 so that a getter that writes nothing cannot pass for the expected 0.
    int32_t cookie = 0, writable = -1;
    title->GetSourceCookie(&cookie);
    title->IsWritable(&writable);
    // Import passes no cookie, so the 7 is settled outside this fixture and the two places have to
    // agree.
    EXPECT_EQ(cookie, 7);
    EXPECT_EQ(writable, 0);  // audio inside the package: read-only
    ITrack* track = nullptr;
    ASSERT_EQ(title->GetTrackAt(1, &track), S_OK);
    BSTR cel = nullptr;
    track->GetAudioCel(&cel);
    EXPECT_EQ(zov::TakeNarrow(cel), PackUrl(0x42, "01"));
    int32_t duration = 0;
    track->GetDuration(&duration);
    // The duration "0:3:25:50" reads as hours, minutes, seconds and hundredths: 3 * 60000 + 25 *
    // 1000 + 50 * 10 = 205500 milliseconds.
    EXPECT_EQ(duration, 205500);
}

// Registry entries are found by package id and block id alone, without the block's type, so an id
// list and an audio block that both carry id 0 compete for one entry. The audio must win in either
// order, which is why both orders are tried.
TEST_F(ImporterTest, AnAudioBlockKeepsItsEntryAgainstABlockOfTheSameId)
{
    // Content files whose writer was handed no content id carry their audio under the id list's zero id;
    // the track names that id, so the entry must lead to the audio's data wherever the id list lies.
    const std::vector<uint8_t> idList{0, 0, 0, 0, 0, 1, 0, 0};
    const std::vector<uint8_t> audio(100, 7);
    struct Case {
        const char* order;
        std::vector<FixtureBlock> blocks;
        // Position of the audio block in the package's header table, used to look up where its
        // data really begins.
        size_t audioBlock;
    } const cases[] = {
        {"id list before the audio",
         {{6, 0, {}, idList}, {0, 0, Attributes({{0, Format(0, 0x01, 1, 64)}}), audio}},
         1},
        {"audio before the id list",
         {{0, 0, Attributes({{0, Format(0, 0x01, 1, 64)}}), audio}, {6, 0, {}, idList}},
         0},
    };
    // Each case gets a package id of its own, so the second case cannot find the entry left by the
    // first in the same registry.
    uint8_t packageByte = 0x60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const std::vector<uint8_t> package = BuildPackage(packageByte, c.blocks);
        Import(Write("shared" + std::to_string(packageByte) + ".sdi", package));
        carf::BlockHeader audioHeader;
        // The expected offset is decoded from the package just built, so the test does not depend
        // on how the fixture lays out its blocks.
        carf::DecodeBlockHeader(package.data() + carf::BlockHeaderOffset(c.audioBlock), audioHeader);
        uint32_t offset = 0;
        // Stops here if there is no entry, since the offset would then say nothing.
        ASSERT_TRUE(HasEntry(packageByte, 0, &offset));
        EXPECT_EQ(offset, audioHeader.dataOffset);
        ++packageByte;
    }
}

// Each row gives the four values packed into the audio attribute and the SetFormat call they must
// cause. Codes with a known meaning are translated, as rate 0 to 48000 and 5 to 16000; others pass
// through as numbers, as rate 9, or 0x56 giving 5 bits and 6 channels. Codec 0 puts the bit rate
// in the fourth argument, codec 10 in the fifth.
TEST_F(ImporterTest, AudioFormatBytesAsATable)
{
    struct Case {
        uint8_t codec, formatByte, rate, kbps;
        FormatCall expected;
    } cases[] = {
        {0, 0x11, 1, 128, {44100, 20, 2, 128000, 0}},
        {10, 0x11, 1, 128, {44100, 20, 2, 0, 128000}},
        {0, 0x01, 9, 64, {9, 16, 2, 64000, 0}},
        {0, 0x20, 0, 96, {48000, 24, 1, 96000, 0}},
        {0, 0x56, 5, 1, {16000, 5, 6, 1000, 0}},
    };
    // Serves both as the package id and as part of the file name, so no two cases overwrite each
    // other's file or entry.
    uint8_t id = 1;
    for (const Case& c : cases) {
        Write("f" + std::to_string(id) + ".sdi",
              BuildPackage(id, {{0, 1, Attributes({{0, Format(c.codec, c.formatByte, c.rate, c.kbps)}}), {1, 2}}}));
        ++id;
    }
    Import(folder_.path());
    ASSERT_EQ(MadeStreams().size(), std::size(cases));
    std::vector<FormatCall> got, wanted;
    // A stream that was never given a format counts as all zeros. That matches no row, so it shows
    // up as a difference instead of an access past the end of an empty vector.
    for (RecordingStream* s : MadeStreams())
        got.push_back(s->formats.empty() ? FormatCall{} : s->formats[0]);
    for (const Case& c : cases)
        wanted.push_back(c.expected);
    // The files of a folder may load in any order, so both lists are sorted the same way before
    // they are compared. Two rows share the rate 44100; their last argument, 0 against 128000,
    // decides between them.
    std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return a.rate != b.rate ? a.rate < b.rate : a.b < b.b; });
    std::sort(wanted.begin(), wanted.end(),
              [](auto& a, auto& b) { return a.rate != b.rate ? a.rate < b.rate : a.b < b.b; });
    EXPECT_EQ(got, wanted);
}

// Two audio blocks, each with two attribute records. In the first package the format is followed
// by a text record, which turns the block into a text entry. In the second a record with tag 1
// comes before the format, and the stream is made without its format being set.
TEST_F(ImporterTest, AttributeAreasDecideStreamFormatAndTexts)
{
    // A text record: no stream, the text registered. A record of another tag first: a stream without format.
    Write("t.sdi", BuildPackage(1, {{0, 1, Attributes({{0, Format(0, 0x11, 1, 128)}, {0x4001, Bytes("words")}}),
                                     {1, 2, 3}}}));
    Write("u.sdi", BuildPackage(2, {{0, 1, Attributes({{1, {0, 0, 0, 1, 0, 1}}, {0, Format(0, 0x11, 1, 128)}}),
                                     {1, 2, 3}}}));
    Import(folder_.path());
    EXPECT_EQ(EntryText(1, 1), "words");
    // The count of one proves that the text block made no stream, and it makes index 0 certain to
    // be the second package's stream.
    ASSERT_EQ(MadeStreams().size(), 1u);
    EXPECT_EQ(MadeStreams()[0]->description_, PackUrl(2, "01"));
    EXPECT_TRUE(MadeStreams()[0]->formats.empty());
}

TEST_F(ImporterTest, ItemTextsBecomePathsBesideThePackageButNeverOutsideIt)
{
    const auto path = Write("p.sdi", BuildPackage(3, {{1, 1, Attributes({{0x4001, Bytes("x://pics/a.jpg")}}), {9}},
                                                      {1, 2, Attributes({{0x4001, Bytes("x://../secret")}}), {9}},
                                                      {1, 3, Attributes({{0x4001, Bytes("x:///etc/passwd")}}), {9}},
                                                      {1, 4, Attributes({{0x4001, Bytes("noseparator")}}), {9}}}));
    Import(path);
    EXPECT_EQ(EntryText(3, 1), folder_.path() + "/pics/a.jpg");
    EXPECT_EQ(EntryText(3, 2), "");
    EXPECT_EQ(EntryText(3, 3), "");
    EXPECT_EQ(EntryText(3, 4), "");
}

// Puts six packages in one folder, of which only d.sdi is good. A bad file must not stop the walk,
// whatever its fault: a wrong signature, a block reaching past the end, a broken description, a
// cut-off header or text in the wrong encoding.
TEST_F(ImporterTest, DamagedPackagesAreReportedAndTheRestOfTheFolderLoads)
{
    std::vector<uint8_t> carx = BuildPackage(4, {{5, 1, {}, Bytes(kSimpleDescription)}});
    carx[3] = 'X';
    Write("a.sdi", carx);
    std::vector<uint8_t> outside = BuildPackage(5, {{0, 1, {}, {1, 2, 3}}, {5, 2, {}, Bytes(kSimpleDescription)}});
    // Offset plus size then comes out 16 below the offset in 32-bit arithmetic: 0x200 + 0xFFFFFFF0
    // gives 0x1F0, which looks as if it lay inside the file. The bounds check has to hold against
    // that.
    be::Store32(outside.data() + carf::BlockHeaderOffset(1) + 40, 0xFFFFFFF0u);  // data size wraps in 32 bits
    Write("b.sdi", outside);
    Write("c.sdi", BuildPackage(6, {{5, 1, {}, Bytes("<CARAF><TITLE><PLAYLIST>")}}));  // not well formed
    Write("d.sdi", BuildPackage(7, {{5, 1, {}, Bytes(kSimpleDescription)}}));
    Write("e.sdi", {'C', 'A', 'R', 'F'});  // too short for its header
    // Declared code page 932, written in UTF-8: "ベータ音" has byte pairs code page 932 lacks.
    Write("f.sdi", BuildPackage(8, {{5, 1, {}, Bytes("<?xml version=\"1.0\" encoding=\"shift_jis\"?><CARAF><TITLE>"
                                                     "<PLAYLIST NAME=\"\xE3\x83\x99\xE3\x83\xBC\xE3\x82\xBF"
                                                     "\xE9\x9F\xB3\"/></TITLE></CARAF>")}}));
    // Drops what was printed before, so that the lines taken after the import belong to this
    // import alone.
    platform::debug::TakeOutput();
    Import(folder_.path());
    auto codes = ErrorCodes();
    // Sorted because the order in which the folder's files are read is not fixed.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int32_t>{4, 5}));
    EXPECT_FALSE(HasEntry(4, 1));
    EXPECT_TRUE(HasEntry(6, 1));  // registered, though its description gave no title
    EXPECT_EQ(TitleCount(), 1);   // only d.sdi
    // The user is told nothing of a description that gives no title; the debugger output says why.
    const std::vector<std::string> said = platform::debug::TakeOutput();
    // Joins the output lines that mention one file, recognised by its name followed by a colon and
    // a blank. The joined text is also printed when an expectation fails.
    const auto saidOf = [&](const std::string& name) {
        std::string lines;
        for (const std::string& line : said)
            if (line.find(name + ": ") != std::string::npos)
                lines += line;
        return lines;
    };
    EXPECT_NE(saidOf("c.sdi").find("not well-formed"), std::string::npos) << saidOf("c.sdi");
    EXPECT_NE(saidOf("f.sdi").find("not in the code page 932 it declares"), std::string::npos) << saidOf("f.sdi");
    EXPECT_EQ(saidOf("d.sdi"), "");
}

// Package 8 holds only audio and package 9 only a description, whose reference spells out package
// 8's full id before the question mark. The stream has to be matched to the title across the two
// files.
TEST_F(ImporterTest, StreamsOfAPackageWithoutDescriptionJoinTheTitleThatPlaysThem)
{
    // The audio lives in one package, the description naming it in another.
    const std::string description = std::string("<?xml version=\"1.0\"?><CARAF><TITLE><PLAYLIST>") +
                                    "<TRACK AUDIO_CEL=\"" + std::string(62, '0') + "08?01\"/></PLAYLIST></TITLE></CARAF>";
    Write("a.sdi", BuildPackage(8, {{0, 1, Attributes({{0, Format(0, 0x11, 1, 128)}}), {1, 2}}}));
    Write("b.sdi", BuildPackage(9, {{5, 1, {}, Bytes(description)}}));
    Import(folder_.path());
    ASSERT_EQ(MadeStreams().size(), 1u);
    RecordingStream* stream = MadeStreams()[0];
    // The test's reference and the title's: kept after the importer let go.
    stream->AddRef();
    // Release returns the count that is left, so the pair reads the count without changing it: 2
    // goes up to 3 and back to 2. A reference still held by the importer would make it 3.
    EXPECT_EQ(stream->Release(), 2);
}

// A folder works with or without a closing slash, and a single file by its full path. The
// extension is compared without regard to case, as Title.SDI matches "sdi", but it must match
// whole: x.sd loads neither by name nor as part of the folder. A bare name, a missing path and an
// empty one give no title and must not fail harder than that.
TEST_F(ImporterTest, OpenPathFormsAsATable)
{
    Write("Title.SDI", BuildPackage(10, {{5, 1, {}, Bytes(kSimpleDescription)}}));
    Write("x.sd", BuildPackage(11, {{5, 1, {}, Bytes(kSimpleDescription)}}));
    struct Case {
        std::string path;
        int titles;
    } cases[] = {
        {folder_.path(), 1},
        {folder_.path() + "/", 1},
        {folder_.path() + "/Title.SDI", 1},
        {folder_.path() + "/x.sd", 0},
        {"Title.sdi", 0},
        {folder_.path() + "/missing", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        // Titles from the case before would otherwise be counted again.
        library_->RemoveAllTitles();
        Import(c.path);
        EXPECT_EQ(TitleCount(), c.titles) << c.path;
    }
}


// A description carrying every element family of a title and its tracks.
std::string FullDescription(const std::string& declaration, const std::string& japanese)
{
    // The declaration comes first because XML allows nothing before it; an empty one is fine and
    // leaves the encoding unstated. The name goes in twice, for the playlist and for the track, so
    // both paths are tested with the same bytes. It is inserted as it stands and must hold no
    // quote, "<" or "&".
    return declaration +
           "<!DOCTYPE CARAF SYSTEM \"caraf.dtd\">"
           "<CARAF><TITLE NAME=\"A\" UPC=\"4900000000000\" CREATIONDATE=\"2026-12-16\">"
           "<PLAYLIST NAME=\"" + japanese + "\" ARTIST=\"Artist\">"
           "<METADATA GENRE=\"Pop\"><USERDATA TAG=\"SDA_PLTXTI_TTL_1BYTE\">Tesuto</USERDATA>"
           "<USERDATA TAG=\"NOTE\">n</USERDATA><ROMANIZED_METADATA ARTIST=\"Ato\"/></METADATA>"
           "<TRACK ID=\"t1\" NAME=\"" + japanese + "\" ISRC=\"JPX001\" AUDIO_CEL=\"?00ff\" DURATION=\"205500\">"
           "<METADATA><USERDATA TAG=\"SDA_PLTXTI_TTL_1BYTE\">u</USERDATA></METADATA>"
           "<MARKERS><MARKER NAME=\"m\" TIME=\"0:0:1:50\" ADDRESS=\"12\"/></MARKERS>"
           "<FILE ID=\"f1\" FILE_CEL=\"?0a\" NAME=\"pic\" TYPE=\"image/jpeg\"/><FILE ID=\"f2\" NAME=\"none\"/>"
           "<URL HREF=\"http://a\" LABEL=\"x\"/><URL HREF=\"http://b\" NAME=\"y\" LABEL=\"z\"/>"
           "<TEXT TYPE=\"lyrics\" LABEL=\"L\">la la</TEXT><TEXT LABEL=\"no type\">dropped</TEXT>"
           "</TRACK></PLAYLIST></TITLE></CARAF>";
}

// One way of writing the same title. The bytes in japanese must really be in the encoding the case
// stands for, because nothing here converts them.
struct EncodingCase {
    const char* name;
    std::string declaration;
    std::string japanese;  // the name as the description's bytes spell it
    std::string expected;  // the name in code page 932
};

// Whatever the description is written in, the getters must return the name in code page 932. With
// no declaration the importer has to tell the encodings apart by the bytes: the code page 932 name
// begins with 0x83, which cannot start a character in UTF-8.
TEST_F(ImporterTest, DescriptionsInEveryEncodingGiveTheSameTitle)
{
    const std::string cp932 = "\x83\x65\x83\x58\x83\x67\x95\x5C";  // テスト表 (0x5C as a trail byte)
    const std::string utf8 = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE8\xA1\xA8";
    const EncodingCase cases[] = {
        {"shift_jis", "<?xml version=\"1.0\" encoding=\"shift_jis\"?>", cp932, cp932},
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", cp932, cp932},
        {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8, cp932},
        {"none, utf-8", "", utf8, cp932},
        {"none, cp932", "", cp932, cp932},
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "caf\xE9", "caf?"},
    };
    uint8_t id = 20;
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves just the title of this case, so that index 0 below is the right one.
        library_->RemoveAllTitles();
        Import(Write("e" + std::to_string(id) + ".sdi",
                     BuildPackage(id, {{5, 1, {}, Bytes(FullDescription(c.declaration, c.japanese))}})));
        ASSERT_EQ(TitleCount(), 1);
        ITitle* title = TitleAt(0);
        BSTR name = nullptr;
        title->GetName(&name);
        ITrack* track = nullptr;
        ASSERT_EQ(title->GetTrackAt(1, &track), S_OK);
        BSTR trackName = nullptr;
        track->GetName(&trackName);
        // Code page 932 has no é: the system's replacement stands in for it.
        EXPECT_EQ(zov::TakeNarrow(name), c.expected);
        EXPECT_EQ(zov::TakeNarrow(trackName), c.expected);
        ++id;
    }
}

// Imports the full description once and checks each element through the getter that should return
// it. The package has no audio block, so the references only have to be built, not to lead
// anywhere.
TEST_F(ImporterTest, DescriptionElementsReachTheirSetters)
{
    Import(Write("full.sdi", BuildPackage(0x33, {{5, 1, {}, Bytes(FullDescription("", "N"))}})));
    ASSERT_EQ(TitleCount(), 1);
    ITitle* title = TitleAt(0);
    // Takes any text getter of the title as a member pointer, so each check fits on one line.
    // titleMap does the same for the getters that look a value up by a key.
    auto titleText = [&](HRESULT (ITitle::*get)(BSTR*)) {
        BSTR b = nullptr;
        (title->*get)(&b);
        return zov::TakeNarrow(b);
    };
    auto titleMap = [&](HRESULT (ITitle::*get)(const char*, BSTR*), const char* tag) {
        BSTR b = nullptr;
        (title->*get)(tag, &b);
        return zov::TakeNarrow(b);
    };
    EXPECT_EQ(titleText(&ITitle::GetName), "N");  // the PLAYLIST's NAME replaces the TITLE's
    EXPECT_EQ(titleText(&ITitle::GetArtist), "Artist");
    EXPECT_EQ(titleText(&ITitle::GetUpc), "4900000000000");
    EXPECT_EQ(titleText(&ITitle::GetCreationDate), "2026-12-16");
    // On a title this user data tag is the romanized name, so it sets that and, as checked below,
    // does not stay among the user data. The same tag on a track has no such meaning.
    EXPECT_EQ(titleText(&ITitle::GetRomanizedName), "Tesuto");
    EXPECT_EQ(titleMap(&ITitle::GetMetadata, "GENRE"), "Pop");
    EXPECT_EQ(titleMap(&ITitle::GetUserData, "NOTE"), "n");
    EXPECT_EQ(titleMap(&ITitle::GetUserData, "SDA_PLTXTI_TTL_1BYTE"), "");
    EXPECT_EQ(titleMap(&ITitle::GetRomanizedMetadata, "ARTIST"), "Ato");
    int32_t writable = 0;
    title->IsWritable(&writable);
    EXPECT_EQ(writable, 1);  // no audio inside the package

    ITrack* track = nullptr;
    ASSERT_EQ(title->GetTrackAt(1, &track), S_OK);
    auto trackText = [&](HRESULT (ITrack::*get)(BSTR*)) {
        BSTR b = nullptr;
        (track->*get)(&b);
        return zov::TakeNarrow(b);
    };
    EXPECT_EQ(trackText(&ITrack::GetId), "t1");
    EXPECT_EQ(trackText(&ITrack::GetIsrc), "JPX001");
    // The reference "?00ff" names no package, so the id of the importing package, 0x33, is filled
    // in and the block id is padded to full length.
    EXPECT_EQ(trackText(&ITrack::GetAudioCel), PackUrl(0x33, "00ff"));
    BSTR userData = nullptr;
    track->GetUserData("SDA_PLTXTI_TTL_1BYTE", &userData);
    EXPECT_EQ(zov::TakeNarrow(userData), "u");  // an ordinary entry on a track
    int32_t count = 0;
    track->GetMarkerCount(&count);
    ASSERT_EQ(count, 1);
    IMarker* marker = nullptr;
    track->GetMarker(0, &marker);
    int32_t time = 0, address = 0;
    marker->GetTime(&time);
    marker->GetAddress(&address);
    // "0:0:1:50" is one second and 50 hundredths: 1000 + 500.
    EXPECT_EQ(time, 1500);
    EXPECT_EQ(address, 12);
    track->GetUrlCount(&count);
    ASSERT_EQ(count, 2);
    BSTR href = nullptr, label = nullptr;
    track->GetUrl(0, &href, &label);
    EXPECT_EQ(zov::TakeNarrow(href), "http://a");
    EXPECT_EQ(zov::TakeNarrow(label), "x");
    track->GetUrl(1, &href, &label);
    // Called only to free the string; the address itself is not checked for this entry.
    zov::TakeNarrow(href);
    // This URL has both a NAME and a LABEL, and NAME wins. The first one has only a LABEL, which
    // is then used.
    EXPECT_EQ(zov::TakeNarrow(label), "y");
    BSTR textLabel = nullptr, text = nullptr;
    // The description writes the type as "lyrics", so the lookup has to ignore case.
    EXPECT_EQ(track->GetText("LYRICS", &textLabel, &text), S_OK);
    EXPECT_EQ(zov::TakeNarrow(textLabel), "L");
    EXPECT_EQ(zov::TakeNarrow(text), "la la");
    IEnumFileItems* items = nullptr;
    ASSERT_EQ(track->CreateFileItemEnumerator(&items), S_OK);
    std::vector<std::string> cels;
    IFileItem* item = nullptr;
    uint32_t fetched = 0;
    // Asks for one item at a time and needs both a good result and a count of 1 before it touches
    // the item.
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        BSTR cel = nullptr;
        item->GetFileCel(&cel);
        cels.push_back(zov::TakeNarrow(cel));  // Next hands out no reference
    }
    items->Release();
    // The second FILE has no FILE_CEL and must still be listed, with an empty reference, not
    // skipped.
    EXPECT_EQ(cels, (std::vector<std::string>{PackUrl(0x33, "0a"), ""}));
}

// A question mark alone does not make a block reference, since paths may contain one. Only hex
// digits, or nothing, around it do; all other texts except plain hex must come through unchanged.
TEST_F(ImporterTest, CelTextsThatNameNoBlockStayTheReferenceTheyAre)
{
    // Writers put a block reference as hex digits around "?" and any other reference as it stands; only
    // the first becomes a block of a package.
    const std::string packageHex = std::string(62, '0') + "12";
    const std::string blockHex = std::string(60, '0') + "abcd";
    const std::string packReference = "pack://" + packageHex + "," + blockHex;
    const struct {
        std::string cel;
        std::string reference;
    } cases[] = {
        {"?01", PackUrl(0x44, "01")},
        {" ?01 ", PackUrl(0x44, "01")},  // blanks around a block reference
        {packageHex + "?" + blockHex, packReference},
        {"abc", PackUrl(0x44, "")},  // hex without "?" still names no block: block zero as before
        {"C:\\music\\one.sdi", "C:\\music\\one.sdi"},
        {"/home/me/music/what?.sdi", "/home/me/music/what?.sdi"},
        {"\\\\?\\C:\\music\\long.sdi", "\\\\?\\C:\\music\\long.sdi"},
        {"D:\\TRACK05.CDA", "D:\\TRACK05.CDA"},
        {"sdcard://00000001,0000002a", "sdcard://00000001,0000002a"},
        {packReference, packReference},
    };
    // The same text goes into both attributes of each track, so the audio and the thumbnail
    // reference are held to one rule. The texts are inserted unescaped and so must hold no XML
    // special characters.
    std::string tracks;
    for (const auto& c : cases)
        tracks += "<TRACK AUDIO_CEL=\"" + c.cel + "\" THUMBNAIL_CEL=\"" + c.cel + "\"/>";
    Import(Write("cels.sdi", BuildPackage(0x44, {{5, 1, {}, Bytes("<CARAF><TITLE><PLAYLIST>" + tracks +
                                                                   "</PLAYLIST></TITLE></CARAF>")}})));
    ASSERT_EQ(TitleCount(), 1);
    ITitle* title = TitleAt(0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cel);
        ITrack* track = nullptr;
        // The tracks keep the order of the table, and their numbers start at 1.
        ASSERT_EQ(title->GetTrackAt(static_cast<int32_t>(i) + 1, &track), S_OK);
        BSTR audio = nullptr, thumbnail = nullptr;
        track->GetAudioCel(&audio);
        track->GetThumbnailCel(&thumbnail);
        EXPECT_EQ(zov::TakeNarrow(audio), cases[i].reference);
        EXPECT_EQ(zov::TakeNarrow(thumbnail), cases[i].reference);
    }
}

// Numbers and times are read from the attribute where it lies when it is short ASCII, else from its narrow
// text: either way as the text readers read the narrow text.
TEST(DomHelpersTest, AttributeNumbersAndTimesReadAsTheirNarrowText)
{
    const struct {
        const char* value;  // UTF-8 in the description
        // Number is the leading integer, 0 when there is none. Time reads a text without colons as
        // milliseconds and one with them from the hours down: "1:02:03:50" is 3600000 + 120000 +
        // 3000 + 500 = 3723500. Reading stops at the first foreign character, so a 12 followed by
        // a kana and ":30" is just twelve hours, 43200000.
        int32_t number, time;
    } cases[] = {
        {"30000", 30000, 30000},
        {"  -12x", -12, -12},
        {"1:02:03:50", 1, 3723500},
        {"", 0, 0},
        {"000000000000000000000042", 42, 42},           // as long as a short text goes
        {"                        7:01", 7, 25260000},  // one longer
        {"\xEF\xBC\x91\xEF\xBC\x92", 0, 0},               // full-width digits
        {"12\xE3\x82\xA2:30", 12, 43200000},
        {"5\xC4\xB1", 5, 5},  // U+0131, whose low byte is "1", is no digit
    };
    // Builds one E element for each row, in the table's order, and one more without the attribute.
    // The loop below walks elements and rows in step and depends on that order.
    std::string description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R>";
    for (const auto& c : cases)
        description += std::string("<E V=\"") + c.value + "\"/>";
    description += "<E/></R>";
    caraf::Document document;
    ASSERT_EQ(document.Parse(reinterpret_cast<const uint8_t*>(description.data()), description.size()),
              caraf::ParseResult::kOk);
    const caraf::Node* element = importer::FindChildElement(document.Root(), u"E");
    for (const auto& c : cases) {
        // Guards the walk: fewer elements than rows must fail here and not be followed through a
        // null pointer.
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(importer::GetAttributeNumber(element, u"V"), c.number) << c.value;
        EXPECT_EQ(importer::GetAttributeTime(element, u"V"), c.time) << c.value;
        const std::string text = importer::GetAttributeText(element, u"V");
        // Compares with the text readers as well as with the table, so the direct way and the way
        // through narrow text cannot drift apart unnoticed.
        EXPECT_EQ(importer::GetAttributeNumber(element, u"V"), caraf::LeadingNumber(text)) << c.value;
        EXPECT_EQ(importer::GetAttributeTime(element, u"V"), caraf::ParseTimeText(text)) << c.value;
        element = importer::NextNamedSibling(element);
    }
    ASSERT_NE(element, nullptr);  // the one without the attribute
    // A missing attribute reads as 0, the same as an empty one.
    EXPECT_EQ(importer::GetAttributeNumber(element, u"V"), 0);
    EXPECT_EQ(importer::GetAttributeTime(element, u"V"), 0);
}

// The empty input is passed as a null pointer, which must not be read; the start value and the
// final inversion cancel out to 0. The nine digits are the customary check input for CRC
// algorithms.
TEST(Crc16GenibusTest, CheckValues)
{
    EXPECT_EQ(importer::Crc16Genibus(nullptr, 0), 0x0000);
    const std::string check = "123456789";
    EXPECT_EQ(importer::Crc16Genibus(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xD64E);
}

}  // namespace
