// Track and playlist items: display rules, durations, kinds, icons, links and formats for tracks of each
// content type; the name code they decode; the small holders.
#include <map>

#include "app/model/item_holders.h"
#include "app/model/playlist_item.h"
#include "app/model/track_item.h"
#include "app/shell/app_strings.h"
#include "app/shell/name_code.h"
#include "tests/app_model/scripted_title.h"
#include "tests/support/core/format_library.h"
#include "tests/support/core/format_stream_operation.h"

namespace model_test {
namespace {

using Format = test_support::StreamFormat;
using FormatOperation = test_support::FormatStreamOperation;

using FormatLibrary = test_support::FormatOperationLibrary;

// Checks what track and playlist items show for given stored texts and content formats, and the
// name code those texts are written in. Track makes a core track and, when given a format, enters
// a stream operation in library_ under the track's audio reference, where the item finds its kind
// and rates. A track without a format stands for missing content. The fixture keeps each track in
// made_ and releases it in TearDown, while library_, to which the tracks point, still exists.
class Items : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The loader supplies the word put before a CD track number and the two labels by which
        // links are looked up; the links test adds its addresses under the same "Home" and "Shop".
        SetAppStringLoader([](UINT id) -> std::string {
            switch (id) {
            case CTrackItem::kCdTrackString:
                return "\x83\x67\x83\x89\x83\x62\x83\x4E";  // トラック
            case CTrackItem::kLinkLabelString:
                return "Home";
            case CTrackItem::kSecondLinkLabelString:
                return "Shop";
            default:
                return "";
            }
        });
    }
    // The loader outlives a single test, so it is taken out again once the suite is done.
    static void TearDownTestSuite() { SetAppStringLoader(nullptr); }
    void TearDown() override
    {
        for (ITrack* track : made_)
            track->Release();
    }

    // A core track with the texts given and, unless `format` is null, content of that format.
    ITrack* Track(const std::string& reference, const Format* format, const char* name = "", const char* reading = "",
                  const char* artist = "", const char* artistReading = "", int32_t duration = 0)
    {
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        track->Init(&library_);
        track->SetAudioCel(reference.c_str());
        track->SetName(name);
        track->SetRomanizedName(reading);
        track->SetArtist(artist);
        track->SetRomanizedArtist(artistReading);
        track->SetDuration(duration);
        if (format != nullptr) {
            auto* operation = new FormatOperation(*format);
            operation->AddRef();
            library_.operations[reference] = operation;
        }
        // The list owns the reference from creation. Callers get a borrowed pointer and must not
        // release it.
        made_.push_back(track);
        return track;
    }

    FormatLibrary library_;
    std::vector<ITrack*> made_;
};

// Gives the stored form of a plain text, so that a test can write and expect names without
// spelling out the code bytes.
std::string Coded(const std::string& text)
{
    std::string coded;
    EncodeWideName(coded, text);
    return coded;
}

TEST_F(Items, EachContentTypeHasItsTextsKindIconAndFormat)
{
    const std::string fullWidth7 = "\x83\x67\x83\x89\x83\x62\x83\x4E\x82\x56";  // トラック７
    const std::string fullWidth12 = "\x83\x67\x83\x89\x83\x62\x83\x4E\x82\x50\x82\x51";  // トラック１２
    const Format cd{0, 44100, 16, 2, 0, 0, 0};
    const Format aac{1, 48000, 16, 2, 0, 64000, 0};
    const Format mp3Vbr{2, 44100, 16, 2, 0, 0, 64000};
    const Format mp3None{2, 44100, 16, 1, 0, 0, 0};
    const Format card{3, 44100, 16, 2, 0, 64000, 0};
    const Format download{5, 32000, 16, 1, 0, 96000, 0};
    const Format moved{6, 44100, 16, 2, 0, 48000, 0};
    // The title shown is the decoded name, else the reading, else NO TITLE; the artist goes the
    // same way to NO INFO. The list title is the reading alone, except for CD tracks, which get
    // TRACK and the number from their file name without its leading zero. The rate in kbps counts
    // all channels: 64000 with 2 channels gives 128, 96000 with 1 gives 96. An average rate is
    // marked by the top bit, so 128 becomes 0x80000080.
    struct Case {
        const char* name;
        const Format* format;
        const char* title;  // stored (coded) title
        const char* reading;
        const char* artist;
        const char* artistReading;
        int32_t duration;
        std::string display;
        std::string list;
        std::string displayArtist;
        int kind;
        int icon;
        int rate;
        int kbps;
        int channels;
    };
    const Case cases[] = {
        {"CD track 7", &cd, "Audio CD Trk 07.cda", "", "", "", 420000, fullWidth7, "TRACK7", "NO INFO.", 0, 4, 44100,
         0, 2},
        {"CD track named by its path", &cd, "D:\\TRACK12.CDA", "", "", "", 420000, fullWidth12, "TRACK12", "NO INFO.",
         0, 4, 44100, 0, 2},
        {"own AAC", &aac, "\xF8\x61\xF8\x62\xF8\x63", "abc", "\xF8\x5A", "z", 1000, "ABC", "abc", ":", 1, 0, 48000, 128,
         2},
        {"MP3 of average rate", &mp3Vbr, "", "yomi", "", "art", 2500, "yomi", "yomi", "art", 2, 1, 44100,
         static_cast<int>(0x80000080u), 2},
        {"MP3 without rates", &mp3None, "", "", "", "", 0, "NO TITLE", "", "NO INFO.", 2, 1, 44100, 0, 1},
        {"card item", &card, "\x83\x5C", "", "\x83\x5C", "", 10, "\x83\x5C", "", "\x83\x5C", 3, 5, 44100, 128, 2},
        {"downloaded", &download, "", "", "", "", 10, "NO TITLE", "", "NO INFO.", 5, 2, 32000, 96, 1},
        {"moved back from a card", &moved, "", "", "", "", 10, "NO TITLE", "", "NO INFO.", 6, 0, 44100, 96, 2},
        {"content missing", nullptr, "", "", "", "", 10, "NO TITLE", "", "NO INFO.", -1, 0, -7, -7, -7},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own reference. With a shared one, the row without content would find
        // the format an earlier row left in the library.
        ITrack* track = Track("ref" + std::to_string(n++), c.format, c.title, c.reading, c.artist, c.artistReading,
                              c.duration);
        const CTrackItem item(track);
        EXPECT_EQ(item.GetDisplayTitle(), c.display);
        EXPECT_EQ(item.GetListTitle(), c.list);
        EXPECT_EQ(item.GetDisplayArtist(), c.displayArtist);
        EXPECT_EQ(item.GetLength(), c.duration);
        EXPECT_EQ(item.GetKind(), c.kind);
        EXPECT_EQ(item.GetIconIndex(), c.icon);
        // Before any edit the edited texts equal the stored ones, still coded, not the decoded
        // texts on display.
        EXPECT_EQ(item.GetEditedName(), c.title);
        EXPECT_EQ(item.GetEditedReading(), c.reading);
        EXPECT_EQ(item.GetEditedArtist(), c.artist);
        EXPECT_EQ(item.GetArtistReading(), c.artistReading);
        // No format yields -7, so the row without content also proves that a failed call leaves
        // all three outputs untouched.
        int rate = -7;
        int kbps = -7;
        int channels = -7;
        EXPECT_EQ(item.GetAudioFormat(0, &rate, &kbps, &channels), c.format != nullptr);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(kbps, c.kbps);
        EXPECT_EQ(channels, c.channels);
        const CTrackItem copy(item);
        EXPECT_EQ(copy.GetDisplayTitle(), item.GetDisplayTitle());
        EXPECT_EQ(copy.GetTrack(), track);
    }
}

TEST_F(Items, EditedTextsAndAnItemWithoutATrack)
{
    CTrackItem item(Track("r", nullptr, "\xF8\x61", "a"));
    // The placeholder shown for an empty title must not be saved as a name, so it turns back into
    // an empty text.
    item.SetEditedTitle("NO TITLE", true);
    EXPECT_EQ(item.GetEditedName(), "");
    item.SetEditedTitle("A~", true);
    EXPECT_EQ(item.GetEditedName(), "\xF8\x61\xF8\x9F");
    // With false the text is kept as given, without coding.
    item.SetEditedTitle("A~", false);
    EXPECT_EQ(item.GetEditedName(), "A~");
    item.SetEditedArtist("NO INFO.", true);
    EXPECT_EQ(item.GetEditedArtist(), "");
    item.SetEditedArtist("\xB1", true);
    EXPECT_EQ(item.GetEditedArtist(), "\xF9\x98");
    EXPECT_EQ(item.GetStoredName(), "\xF8\x61");  // the stored text stays

    // An item without a track answers with the same placeholders as a track without texts, so a
    // caller can display it with no check of its own.
    const CTrackItem empty;
    EXPECT_EQ(empty.GetTrack(), nullptr);
    EXPECT_EQ(empty.GetDisplayTitle(), "NO TITLE");
    EXPECT_EQ(empty.GetDisplayArtist(), "NO INFO.");
    EXPECT_EQ(empty.GetKind(), -1);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetLinkUrl(), "");
    int rate = 0;
    EXPECT_FALSE(empty.GetAudioFormat(0, &rate, &rate, &rate));
    // Starts filled to show that a failing read empties the text and leaves no old value behind.
    std::string text = "x";
    EXPECT_NE(empty.ReadTitle(text), S_OK);
    EXPECT_EQ(text, "");

    const CPlaylistItem noPlaylist;
    EXPECT_EQ(noPlaylist.GetDisplayName(), "No Name.");
    EXPECT_EQ(noPlaylist.GetCount(), 0);
    EXPECT_EQ(noPlaylist.GetLength(), 0);
}

TEST_F(Items, LinksTakeTheLastEntryOfTheirLabelAndTextsComeFromTheMaps)
{
    ITrack* track = Track("r", nullptr);
    // Two addresses share the label "Home"; the later one has to win, even with another label
    // added in between.
    track->AddUrl("http://a/1", "Home");
    track->AddUrl("http://b/shop", "Shop");
    track->AddUrl("http://a/2", "Home");
    track->SetMetadata("LABELNAME", "Label");
    track->SetUserData("COPYRIGHT", "(c)");
    const CTrackItem item(track);
    EXPECT_EQ(item.GetLinkUrl(), "http://a/2");
    EXPECT_EQ(item.GetSecondLinkUrl(), "http://b/shop");
    EXPECT_EQ(item.FindUrl("None"), "");
    EXPECT_EQ(item.GetMetadataText("LABELNAME"), "Label");
    EXPECT_EQ(item.GetMetadataText("RECORD_COMPANY"), "");
    EXPECT_EQ(item.GetUserDataText("COPYRIGHT"), "(c)");
}

TEST_F(Items, ConversionRowsComputeSamplesAndWholeSeconds)
{
    // The sample count is bytes / (bits / 8) over all channels together: 529300 / 2 = 264650 in
    // the first row. The duration divides by the bytes per second and drops the fraction before
    // turning to milliseconds: 529300 / 176400 is just over 3, so 3000. With 4 bits, bits / 8 is 0
    // and both results are 0; with no channels only the duration lacks a divisor.
    struct Case {
        uint16_t channels;
        uint16_t bits;
        uint32_t bytes;
        uint32_t rate;
        uint32_t samples;
        uint32_t duration;
    };
    const Case cases[] = {
        {2, 16, 176400 * 3 + 100, 44100, (176400 * 3 + 100) / 2, 3000},
        {1, 8, 22050, 22050, 22050, 1000},
        {2, 4, 1000, 44100, 0, 0},  // bits below a byte: no divisor
        {0, 16, 1000, 44100, 500, 0},
    };
    for (const Case& c : cases) {
        CTrackItem item;
        item.SetWaveFormat(c.channels, c.bits, c.bytes, c.rate);
        EXPECT_EQ(item.GetWaveSampleCount(), c.samples) << c.bytes;
        EXPECT_EQ(item.GetWaveDuration(), c.duration) << c.bytes;
    }
}

TEST_F(Items, PlaylistItemsShowTheirNameCountTotalAndLocation)
{
    ScriptedTitle* title = new ScriptedTitle();
    title->AddRef();
    // The tracks have no content, so the total of 4000 can only come from the durations set on
    // them, 1500 + 2500.
    title->AddTrack(Track("1", nullptr, "", "", "", "", 1500));
    title->AddTrack(Track("2", nullptr, "", "", "", "", 2500));
    const CPlaylistItem item(title);  // no name: the double answers E_NOTIMPL for texts
    EXPECT_EQ(item.GetDisplayName(), "No Name.");
    EXPECT_EQ(item.GetCount(), 2);
    EXPECT_EQ(item.GetLength(), 4000);
    EXPECT_EQ(item.GetLocation(), CPlaylistItem::kPc);
    title->Release();

    ITitle* named = CreateCoreObject<ITitle>(kCoreTitle);
    // The second argument is the title's kind, and kind 3 is what makes the location below a card.
    named->Init(nullptr, 3, 0, nullptr);
    named->SetName(Coded("Mix 1").c_str());
    named->SetRomanizedName("mikkusu");
    CPlaylistItem card(named);
    EXPECT_EQ(card.GetDisplayName(), "Mix 1");
    EXPECT_EQ(card.GetReading(), "mikkusu");
    EXPECT_EQ(card.GetEditedName(), Coded("Mix 1"));
    EXPECT_EQ(card.GetLocation(), CPlaylistItem::kCard);
    card.SetEditedName("Mix 2", true);
    EXPECT_EQ(card.GetEditedName(), Coded("Mix 2"));
    // With the name empty, the display falls back to the reading before it would reach "No Name."
    named->SetName("");
    EXPECT_EQ(CPlaylistItem(named).GetDisplayName(), "mikkusu");
    named->Release();
}

TEST(NameCode, CodesAndDecodesSingleByteCharacters)
{
    struct Case {
        std::string text;
        std::string coded;
    };
    // After F8 comes the ASCII code plus 0x20, with 0x7F left out: 'A' 0x41 becomes 0x61 and '^'
    // 0x5E becomes 0x7E, but '_' 0x5F becomes 0x80 and '~' 0x7E becomes 0x9F. In the double-byte
    // row the second byte, 0x5C, equals an ASCII backslash, so it must be passed over with its
    // lead byte and not coded by itself.
    const Case cases[] = {
        {"A~", "\xF8\x61\xF8\x9F"},
        {"\xB1", "\xF9\x98"},                       // half-width katakana
        {"\x83\x5C", "\x83\x5C"},                   // a double-byte character stays
        {"\x01\x7F", "\x01\x7F"},                   // control characters stay
        {" ^_", "\xF8\x40\xF8\x7E\xF8\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Coded(c.text), c.coded);
        std::string back;
        DecodeWideName(back, c.coded);
        EXPECT_EQ(back, c.text);
    }
    // Every printable ASCII character and every half-width katakana survives the round trip.
    std::string all;
    // The whole printable range is run because the step over 0x7F shifts every code from '_' on; a
    // slip there would spoil only part of the characters.
    for (int c = 0x20; c <= 0x7E; ++c)
        all += static_cast<char>(c);
    for (int c = 0xA1; c <= 0xDF; ++c)
        all += static_cast<char>(c);
    std::string back;
    DecodeWideName(back, Coded(all));
    EXPECT_EQ(back, all);

    // Input that coding does not produce. Decoding must neither fail nor read past the end: it
    // drops a stray code byte and goes on with the byte after it, or leaves the pair as it is.
    const std::pair<std::string, std::string> decodes[] = {
        {"\xF9\xA2", "\xF9\xA2"},  // a voiced katakana has no half-width form: unchanged
        {"\xF8\x35", "5"},         // F8 with a byte outside its ranges is dropped
        {"ab\xF8", "ab"},          // a lone F8 at the end is lost
        {"\xF9\x20", " "},
        {"\x83", "\x83"},          // a lead byte at the end is kept
    };
    for (const auto& [coded, text] : decodes) {
        // The same string is used for each row, so this also checks that decoding replaces the old
        // contents and does not append to them.
        DecodeWideName(back, coded);
        EXPECT_EQ(back, text);
    }
    // Each digit becomes 0x82 followed by 0x4F plus the digit, so 109 gives 0x50, 0x4F and 0x58 as
    // second bytes, and 0 still yields one digit.
    EXPECT_EQ(ToFullWidthNumber(0), "\x82\x4F");
    EXPECT_EQ(ToFullWidthNumber(109), "\x82\x50\x82\x4F\x82\x58");
}

TEST(Holders, FolderPathsEndInWholeCharacters)
{
    // Looking at the last byte alone is not enough, since 0x5C may be the second half of a
    // character; whether it is depends on the bytes before it. A lead byte with nothing after it
    // counts as no character, and a null path acts like an empty one.
    const std::pair<const char*, std::string> cases[] = {
        {"C:\\music\\", "\\"},
        {"C:\\\x83\x5C", "\x83\x5C"},  // ソ ends in 0x5C but is no backslash
        {"C:\\a", "a"},
        {"", ""},
        {"C:\\\x83", ""},  // a dangling lead byte
        {nullptr, ""},
    };
    for (const auto& [path, last] : cases)
        EXPECT_EQ(CFolderPath(path).GetLastChar(), last) << (path ? path : "<null>");
}

}  // namespace
}  // namespace model_test
