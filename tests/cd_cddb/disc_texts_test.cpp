// Copying a disc record's texts into disc-text records, as one table: Japanese and other discs, cuts,
// sanitising, a track without an artist, and merging into records read from the disc itself.
#include "app/cd/cddb/cddb_client.h"
#include "platform/text/codepage.h"
#include "tests/cd_cddb/cddb_fixture.h"

namespace cddb_test {
namespace {

// UTF-8 that cannot be converted becomes an empty text, so a mistyped literal shows up as a failed
// comparison.
std::u16string Wide(const std::string& utf8)
{
    return platform::text::ToUtf16(utf8, CP_UTF8).value_or(u"");
}

// The length is passed along, so an empty text still gives an allocated BSTR of length 0 and not a
// null pointer. The receiver owns the string and has to free it.
HRESULT Give(const std::u16string& text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

// FakeDisc::GetTrack makes these with new and keeps no pointer, so a track's life depends on the
// reference its receiver holds.
class FakeTrack final : public platform::ole::ComObject<ICDDBTrack> {
public:
    FakeTrack(std::u16string title, std::u16string artist)
        : ComObject(IID_ICDDBTrack), title_(std::move(title)), artist_(std::move(artist)) {}
    HRESULT GetTitle(BSTR* title) override { return Give(title_, title); }
    HRESULT GetArtist(BSTR* artist) override { return Give(artist_, artist); }

private:
    std::u16string title_, artist_;
};

// A disc record of the given language with texts given in UTF-8: the album first, then the tracks.
class FakeDisc final : public ICDDBDisc {
public:
    // The texts must hold at least the album's pair, since GetTitle and GetArtist read entry 0
    // unchecked.
    FakeDisc(std::u16string language, std::vector<std::pair<std::string, std::string>> texts)
        : language_(std::move(language)), texts_(std::move(texts)) {}
    virtual ~FakeDisc() = default;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are fixed because the disc is a local variable of the test loop: no Release may
    // look like the last one or delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetToc(BSTR* toc) override { return Give(u"150 300", toc); }
    HRESULT GetTitle(BSTR* title) override { return Give(Wide(texts_[0].first), title); }
    HRESULT GetArtist(BSTR* artist) override { return Give(Wide(texts_[0].second), artist); }
    HRESULT GetTrackCount(LONG* count) override
    {
        *count = static_cast<LONG>(texts_.size()) - 1;
        return S_OK;
    }
    HRESULT GetIdentifier1(BSTR* id) override { return Give(u"0a000201", id); }
    HRESULT GetIdentifier2(BSTR* id) override { return Give(u"misc", id); }
    HRESULT GetNote(BSTR* note) override { return Give(u"", note); }
    HRESULT GetLanguageId(BSTR* language) override { return Give(language_, language); }
    // Track numbers start at 1, because entry 0 is the album: with Album, One and Two the count is
    // 2 and the valid numbers are 1 and 2. The index is not checked.
    HRESULT GetTrack(LONG number, ICDDBTrack** track) override
    {
        const auto& text = texts_[static_cast<size_t>(number)];
        *track = new FakeTrack(Wide(text.first), Wide(text.second));
        return S_OK;
    }

private:
    std::u16string language_;
    std::vector<std::pair<std::string, std::string>> texts_;
};

using Texts = std::vector<std::pair<std::string, std::string>>;

// In a language 44 disc a double-byte text fills the plain field and a single-byte one the
// romanized field, and the other field keeps what it had. In other languages a single-byte text
// fills both and a double-byte one leaves the romanized field empty. A track without an artist
// takes the album's.
TEST(DiscTexts, CopiedIntoRecords)
{
    // Longer than both limits, so one text shows the two cuts: 30 characters for the title and 60
    // for the romanized title.
    const std::string seventy(70, 'x');
    std::string forty;
    // The title limit counts characters, not bytes: these 40 characters are 80 bytes in code page
    // 932, and the 30 that remain are still 60 bytes.
    for (int i = 0; i < 40; ++i)
        forty += "漢";
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "漢";

    const struct {
        const char* name;
        std::u16string language;
        Texts texts;
        // Records already read from the disc. An empty list is filled with one record for the
        // album and one per track; a filled one keeps its size, so the track "Extra" in the
        // Japanese merge row is dropped.
        CDDBDiscTexts before;
        CDDBDiscTexts after;
    } table[] = {
        {"japanese_double_byte_title_single_byte_artist", u"44", {{"日本の歌", "Band"}}, {},
         {{Sjis("日本の歌"), "", "", "Band"}}},
        {"other_language_same_texts", u"1", {{"日本の歌", "Band"}}, {},
         {{Sjis("日本の歌"), "", "Band", "Band"}}},
        {"single_byte_title_of_70", u"1", {{seventy, "A"}}, {},
         {{std::string(30, 'x'), std::string(60, 'x'), "A", "A"}}},
        {"japanese_single_byte_title_of_70", u"44", {{seventy, "A"}}, {},
         {{"", std::string(60, 'x'), "", "A"}}},
        {"double_byte_title_cut_to_30", u"44", {{forty, "B"}}, {}, {{Sjis(thirty), "", "", "B"}}},
        {"track_without_artist_japanese", u"44", {{"Album", "バンド"}, {"One", ""}}, {},
         {{"", "Album", Sjis("バンド"), ""}, {"", "One", Sjis("バンド"), ""}}},
        {"track_without_artist_other", u"1", {{"Album", "Band"}, {"One", ""}, {"Two", "Guest"}}, {},
         {{"Album", "Album", "Band", "Band"}, {"One", "One", "Band", "Band"}, {"Two", "Two", "Guest", "Guest"}}},
        {"empty_album_artist", u"1", {{"Album", ""}, {"One", ""}}, {},
         {{"Album", "Album", "", ""}, {"One", "One", "", ""}}},
        {"sanitised", u"1", {{"A/B:C?D", "x|y"}}, {}, {{"A B C D", "A B C D", "x y", "x y"}}},
        {"trail_byte_5c_survives", u"44", {{"ソ表/", "能"}}, {}, {{Sjis("ソ表 "), "", Sjis("能"), ""}}},
        {"merge_japanese_into_disc_texts", u"44", {{"アルバム", "Band"}, {"Track", "歌手"}, {"Extra", ""}},
         {{"old", "OLD", "oldartist", "OLDARTIST"}, {"t1", "T1", "a1", "A1"}},
         {{Sjis("アルバム"), "OLD", "oldartist", "Band"}, {"t1", "Track", Sjis("歌手"), "A1"}}},
        {"merge_other_replaces_all_four", u"1", {{"Album", "Band"}, {"One", ""}},
         {{"old", "OLD", "oldartist", "OLDARTIST"}, {"t1", "T1", "a1", "A1"}},
         {{"Album", "Album", "Band", "Band"}, {"One", "One", "Band", "Band"}}},
    };
    for (const auto& row : table) {
        FakeDisc disc(row.language, row.texts);
        CDDBDiscTexts list = row.before;
        CCDDBClient client;
        client.CopyDiscInfo(&disc, list);
        // Stops the test on a wrong size, as the loop below indexes both lists by the same number.
        ASSERT_EQ(list.size(), row.after.size()) << row.name;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].title, row.after[i].title) << row.name << " record " << i;
            EXPECT_EQ(list[i].romanizedTitle, row.after[i].romanizedTitle) << row.name << " record " << i;
            EXPECT_EQ(list[i].artist, row.after[i].artist) << row.name << " record " << i;
            EXPECT_EQ(list[i].romanizedArtist, row.after[i].romanizedArtist) << row.name << " record " << i;
        }
        // The same client is asked, since copying the disc record also leaves its identifiers
        // there for later.
        std::string toc, id1, id2, note;
        client.GetDiscIds(&toc, &id1, &id2, &note);
        EXPECT_EQ(toc, "150 300");
        EXPECT_EQ(id1, "0a000201");
        EXPECT_EQ(id2, "misc");
    }
}

// Each forbidden character becomes one blank, so the length stays the same. A byte after a lead
// byte belongs to its character and is left alone, even if it has the value of a backslash or a
// bar.
TEST(DiscTexts, SanitizeFileNameKeepsDoubleByteCharacters)
{
    const struct {
        std::string in, out;
    } table[] = {
        {"a\"b*c/d:e<f>g?h\\i|j~k", "a b c d e f g h i j k"},
        {"\x83\x5C\x83\x7C", "\x83\x5C\x83\x7C"},  // trail bytes 0x5C and 0x7C
        {"\x81\x5C/", "\x81\x5C "},
        {"\xB1\\", "\xB1 "},  // a half-width katakana is single-byte
        {"\x83", "\x83"},     // a lead byte at the end
    };
    for (const auto& row : table) {
        // The text is changed in place, so a copy is used and the failure message can still show
        // the input.
        std::string text = row.in;
        CCDDBClient::SanitizeFileName(text);
        EXPECT_EQ(text, row.out) << row.in;
    }
}

}  // namespace
}  // namespace cddb_test
