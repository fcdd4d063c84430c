// Titles: text maps, track places, enumerators, finders, removal and page-sequence lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core_title/core_objects.h"
#include "zov_result.h"

namespace core_title_test {
namespace {

// Drives a title through its public interface with a fake library behind it, checking result
// codes, values written through out-parameters and reference counts. The base fixture gives each
// test an initialised title with an empty play list; tests then fill it with tracks, maps or page
// sequences and query it. Positions given to and read from the title count from 1, while the
// fixture's own vectors count from 0. Most out-variables start with a value the call must
// overwrite, so a getter that returns S_OK without writing is noticed. The derived fixture adds
// two tracks and keeps the page sequences it hands out.
class TitleTest : public ::testing::Test {
protected:
    // Init runs here while the play list is still empty, so tracks added afterwards do not give
    // the title a current place. A test that wants to start on the first track calls Init again or
    // sets the position.
    void SetUp() override
    {
        title = MakeTitle();
        ASSERT_NE(title.get(), nullptr);
        ASSERT_EQ(title->Init(&library, 0, 0, nullptr), S_OK);
    }

    // A track with an ISRC and an audio reference, added to the title.
    ITrack* Add(const char* isrc, const char* audioCel = "")
    {
        // The vector keeps the fixture's own reference, so the raw pointer returned below stays
        // usable after the title has removed the track.
        tracks.push_back(MakeTrack());
        ITrack* track = tracks.back().get();
        track->SetIsrc(isrc);
        track->SetAudioCel(audioCel);
        EXPECT_EQ(title->AddTrack(track), S_OK);
        return track;
    }

    // Folds a refused call into 0, which cannot be a real place because places start at 1. The
    // preset of -7 shows up in the result if the call succeeds without writing a position.
    int32_t CurrentPosition()
    {
        int32_t position = -7;
        return title->GetCurrentPosition(&position) == S_OK ? position : 0;
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the title was
    // given this object's address in Init.
    FakeLibrary library;
    std::vector<Ref<ITrack>> tracks;  // released after the title
    Ref<ITitle> title;
};

// The three maps of a title, each through its own setter, getter and enumerator.
struct MapAccess {
    const char* name;
    // Pointers to members let one test body run over several maps, called as (t->*map.set)(tag,
    // value). A further map needs just one more row in the table below.
    HRESULT (ITitle::*set)(const char*, const char*);
    HRESULT (ITitle::*get)(const char*, BSTR*);
    HRESULT (ITitle::*enumerate)(IEnumMetadata**);
};

const MapAccess kMaps[] = {
    {"METADATA", &ITitle::SetMetadata, &ITitle::GetMetadata, &ITitle::CreateMetadataEnumerator},
    {"USERDATA", &ITitle::SetUserData, &ITitle::GetUserData, &ITitle::CreateUserDataEnumerator},
    {"ROMANIZED_METADATA", &ITitle::SetRomanizedMetadata, &ITitle::GetRomanizedMetadata,
     &ITitle::CreateRomanizedMetadataEnumerator},
};

// Reads from the enumerator's present cursor, not from the start: after Skip(1) over three entries
// it gives two. It leaves the cursor at the end, so a second call gives nothing until Reset.
std::vector<std::pair<std::string, std::string>> Pairs(IEnumMetadata* enumerator)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    BSTR tag = nullptr;
    BSTR value = nullptr;
    while (enumerator->Next(&tag, &value) == S_OK)
        pairs.emplace_back(Take(tag), Take(value));
    return pairs;
}

TEST_F(TitleTest, EachMapKeepsOneValuePerTagInByteOrderAndAnswersAbsentTagsWithAnEmptyText)
{
    for (const MapAccess& map : kMaps) {
        SCOPED_TRACE(map.name);
        // Each row gets a new title that has not been through Init, so the maps have to work
        // without it.
        Ref<ITitle> fresh = MakeTitle();
        ITitle* t = fresh.get();
        BSTR absent = nullptr;
        ASSERT_EQ((t->*map.get)("NAME", &absent), S_OK);
        ASSERT_NE(absent, nullptr);  // empty, never null
        EXPECT_EQ(Take(absent), "");

        (t->*map.set)("NAME", "first");
        (t->*map.set)("ARTIST", "someone");
        (t->*map.set)("NAME", "second");
        (t->*map.set)("name", "lower");  // tags are case-sensitive and sort after capitals
        BSTR value = nullptr;
        (t->*map.get)("NAME", &value);
        EXPECT_EQ(Take(value), "second");

        Ref<IEnumMetadata> enumerator;
        ASSERT_EQ((t->*map.enumerate)(enumerator.out()), S_OK);
        // Four settings leave three entries because NAME was set twice. Bytes decide the order, so
        // 'N' (0x4E) comes before 'n' (0x6E).
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"ARTIST", "someone"}, {"NAME", "second"}, {"name", "lower"}};
        EXPECT_EQ(Pairs(enumerator.get()), expected);
        BSTR tag = nullptr;
        // The end of a map is reported as E_FAIL, unlike the track enumerator, which answers a
        // short read with S_FALSE.
        EXPECT_EQ(enumerator->Next(&tag, &value), E_FAIL);
    }
}

TEST_F(TitleTest, NamedSettersWriteTheirMapOnly)
{
    title->SetName("Album");
    title->SetRomanizedArtist("Romaji");
    EXPECT_EQ(Text(title.get(), &ITitle::GetName), "Album");
    BSTR value = nullptr;
    // SetName and the NAME tag reach the same stored value, so either way of reading must show it.
    title->GetMetadata("NAME", &value);
    EXPECT_EQ(Take(value), "Album");
    // The artist was set in the romanized map alone; the plain map must still answer with an empty
    // text.
    title->GetMetadata("ARTIST", &value);
    EXPECT_EQ(Take(value), "");
    title->GetRomanizedMetadata("ARTIST", &value);
    EXPECT_EQ(Take(value), "Romaji");
    title->GetUserData("NAME", &value);
    EXPECT_EQ(Take(value), "");
    EXPECT_EQ(Text(title.get(), &ITitle::GetUpc), "");
    title->SetUpc("0000-0000-0000");
    EXPECT_EQ(Text(title.get(), &ITitle::GetUpc), "0000-0000-0000");
}

TEST_F(TitleTest, MapEnumeratorSkipResetAndCloneKeepTheirOwnCursor)
{
    title->SetMetadata("A", "1");
    title->SetMetadata("B", "2");
    title->SetMetadata("C", "3");
    Ref<IEnumMetadata> enumerator;
    ASSERT_EQ(title->CreateMetadataEnumerator(enumerator.out()), S_OK);
    // The cursor passes A before the clone is made, so the clone has to start at B.
    EXPECT_EQ(enumerator->Skip(1), S_OK);
    Ref<IEnumMetadata> clone;
    ASSERT_EQ(enumerator->Clone(clone.out()), S_OK);
    // Draining the original first proves that the clone has a cursor of its own; with a shared one
    // the next line would find no pairs.
    EXPECT_EQ(Pairs(enumerator.get()).size(), 2u);
    EXPECT_EQ(Pairs(clone.get()).front().first, "B");
    EXPECT_EQ(enumerator->Reset(), S_OK);
    // Only three entries follow the reset, so a skip of four runs past the end.
    EXPECT_EQ(enumerator->Skip(4), S_FALSE);
}

TEST_F(TitleTest, NewTitleHasNoCurrentPlaceAndPlayModeOne)
{
    Add("A");
    int32_t position = -7;
    // Having no current place is an error when asked for the position, but a success with a null
    // track when asked for the track itself.
    EXPECT_EQ(title->GetCurrentPosition(&position), E_INVALIDARG);
    // Starts as a real track so that the null checked below must have been written by the call.
    ITrack* current = tracks[0].get();
    EXPECT_EQ(title->GetCurrentTrack(&current), S_OK);
    EXPECT_EQ(current, nullptr);
    int32_t mode = 0;
    EXPECT_EQ(title->GetPlayMode(&mode), S_OK);
    EXPECT_EQ(mode, 1);

    // Init over a filled list starts on its first track.
    ASSERT_EQ(title->Init(&library, 0, 0, nullptr), S_OK);
    EXPECT_EQ(CurrentPosition(), 1);
}

TEST_F(TitleTest, PositionsOutsideTheActiveOrderAreRefused)
{
    Add("A");
    Add("B");
    // With two tracks the valid places are 1 and 2, so 0 and 3 are the nearest values on either
    // side.
    EXPECT_EQ(title->SetCurrentPosition(0), kZovOutOfRange);
    EXPECT_EQ(title->SetCurrentPosition(3), kZovOutOfRange);
    EXPECT_EQ(title->SetStopPosition(3), kZovOutOfRange);
    EXPECT_EQ(title->SetCurrentPosition(2), S_OK);
    ITrack* current = nullptr;
    title->GetCurrentTrack(&current);
    EXPECT_EQ(current, tracks[1].get());
    ITrack* outside = tracks[0].get();
    // Reading past the end is no error, unlike setting a position there: the call succeeds and
    // writes null.
    EXPECT_EQ(title->GetTrackAt(3, &outside), S_OK);
    EXPECT_EQ(outside, nullptr);
    int32_t position = -1;
    title->GetPositionOfTrack(tracks[1].get(), &position);
    EXPECT_EQ(position, 2);
    Ref<ITrack> stranger = MakeTrack();
    // A track that is not in the list gets position 0, the value that stands for no place.
    title->GetPositionOfTrack(stranger.get(), &position);
    EXPECT_EQ(position, 0);
}

TEST_F(TitleTest, TrackEnumeratorNextSkipAndCloneFollowTheSpecifiedCodes)
{
    ITrack* a = Add("A");
    ITrack* b = Add("B");
    ITrack* c = Add("C");
    Ref<IEnumTracks> enumerator;
    ASSERT_EQ(title->CreateTrackEnumerator(enumerator.out()), S_OK);

    ITrack* items[5] = {};
    uint32_t fetched = 99;
    // Asking for nothing succeeds, and the count must still be written: 99 becomes 0.
    EXPECT_EQ(enumerator->Next(0, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(items[0], a);

    Ref<IEnumTracks> clone;
    ASSERT_EQ(enumerator->Clone(clone.out()), S_OK);
    // Five are wanted and two are left. The two are delivered and counted, and S_FALSE tells the
    // caller that the request was not filled.
    EXPECT_EQ(enumerator->Next(5, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[0], b);
    EXPECT_EQ(items[1], c);

    // The clone kept its own cursor.
    EXPECT_EQ(clone->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(items[0], b);
    // The clone has read A and B, so this skip moves it from index 2 to the end at 3. The next one
    // cannot move and gives S_FALSE, while a skip of zero succeeds even at the end.
    EXPECT_EQ(clone->Skip(1), S_OK);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    EXPECT_EQ(clone->Skip(0), S_OK);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(enumerator->Next(3, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 3u);
}

TEST_F(TitleTest, TrackEnumeratorReadsTheListAfreshAtEveryCall)
{
    Add("A");
    ITrack* b = Add("B");
    Ref<IEnumTracks> enumerator;
    ASSERT_EQ(title->CreateTrackEnumerator(enumerator.out()), S_OK);
    // Added after the enumerator was created, yet it must be returned below: the enumerator
    // follows the list and does not work on a snapshot.
    ITrack* c = Add("C");
    ITrack* items[3] = {};
    uint32_t fetched = 0;
    enumerator->Skip(1);
    EXPECT_EQ(enumerator->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(items[0], b);
    EXPECT_EQ(items[1], c);
}

TEST_F(TitleTest, IsrcMatchesTheWholeCodeIgnoringCaseAndNeverAnEmptyOne)
{
    // A track without a code is in the list so that an empty or null search has something it could
    // wrongly match.
    ITrack* empty = Add("");
    ITrack* prefix = Add("JPABC");
    ITrack* full = Add("jpabc0100001");
    struct Case {
        const char* isrc;
        ITrack* expected;
    };
    // JPABC01 lies between the two stored codes: longer than one and shorter than the other, so a
    // match on leading characters in either direction would be caught.
    const Case cases[] = {
        {"JPABC0100001", full},
        {"jpabc0100001", full},
        {"JPABC", prefix},
        {"JPABC01", nullptr},
        {"JPABC0100001X", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isrc == nullptr ? "<null>" : c.isrc);
        ITrack* found = empty;
        EXPECT_EQ(title->FindTrackByIsrc(c.isrc, &found), S_OK);
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(TitleTest, AudioReferenceMatchesExactlyAndPathsMatchWholeIgnoringCaseAndSlashes)
{
    // Its empty audio reference is found by the exact lookup of an empty text, but the path lookup
    // must answer null for the same text.
    ITrack* blank = Add("", "");
    ITrack* music = Add("", "c:\\music\\A.SDI");
    struct Case {
        const char* path;
        ITrack* byPath;
        ITrack* byAudioCel;
    };
    // Each text goes through both lookups. A difference in case or slashes separates them: the
    // path lookup still finds the track and the exact one does not.
    const Case cases[] = {
        {"c:\\music\\A.SDI", music, music},
        {"C:/Music/a.sdi", music, nullptr},
        {"C:\\MUSIC\\A.SDI", music, nullptr},
        {"c:\\music\\A.SDI.bak", nullptr, nullptr},  // longer: a prefix of it is no match
        {"c:\\music", nullptr, nullptr},
        {"", nullptr, blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ITrack* found = blank;
        EXPECT_EQ(title->FindTrackByPath(c.path, &found), S_OK);
        EXPECT_EQ(found, c.byPath);
        EXPECT_EQ(title->FindTrackByAudioCel(c.path, &found), S_OK);
        EXPECT_EQ(found, c.byAudioCel);
    }
}

TEST_F(TitleTest, LinkedTracksAreFoundByTheirExactTitleKey)
{
    Ref<ITrack> linked = MakeTrack();
    linked->SetTitleKey("Key-1");
    ASSERT_EQ(title->AddLinkedTrack(linked.get()), S_OK);
    ITrack* found = nullptr;
    title->FindLinkedTrack("Key-1", &found);
    EXPECT_EQ(found, linked.get());
    // Differs from the stored key in case alone, which is enough to miss.
    title->FindLinkedTrack("key-1", &found);
    EXPECT_EQ(found, nullptr);
    int32_t count = -1;
    title->GetTrackCount(&count);
    EXPECT_EQ(count, 0);  // linked tracks are not in the play list
}

TEST_F(TitleTest, AddingATrackTwiceHoldsTwoReferencesAndRemovalTakesTheFirst)
{
    ITrack* a = Add("A");
    ITrack* b = Add("B");
    ASSERT_EQ(title->AddTrack(a), S_OK);
    EXPECT_EQ(a->AddRef(), 4);  // ours, two entries, this call
    a->Release();
    ASSERT_EQ(title->RemoveTrack(a), S_OK);
    ITrack* at = nullptr;
    // The list was A, B, A. Removing the first A leaves B, A, whereas removing the last would have
    // left A in place 1.
    title->GetTrackAt(1, &at);
    EXPECT_EQ(at, b);
    title->GetTrackAt(2, &at);
    EXPECT_EQ(at, a);
    // The fixture, the remaining entry and this call make 3. The count also shows that GetTrackAt
    // handed out its pointer without adding a reference.
    EXPECT_EQ(a->AddRef(), 3);
    a->Release();

    ASSERT_EQ(title->RemoveAllTracks(), S_OK);
    int32_t count = -1;
    title->GetTrackCount(&count);
    EXPECT_EQ(count, 0);
    title->GetCurrentTrack(&at);
    EXPECT_EQ(at, nullptr);
    EXPECT_EQ(a->AddRef(), 2);
    a->Release();
}

TEST_F(TitleTest, RemovalKeepsTheCurrentPlaceOnItsTrackOrTheOneThatFollows)
{
    struct Case {
        int32_t current;  // 1-based place before the removal
        size_t removed;   // index of the removed track
        int32_t expected; // place after it, 0 for none
    };
    // The first column counts from 1 and the second from 0. In the first row the current track is
    // C at place 3; removing A at index 0 puts C at place 2.
    const Case cases[] = {
        {3, 0, 2},  // before: moves back with its track
        {2, 1, 2},  // on it: the following track
        {2, 3, 2},  // after: unchanged
        {4, 3, 0},  // the last one: none follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "current " << c.current << ", removed " << c.removed);
        // The old title is let go before the tracks are cleared, keeping the order in which the
        // fixture is torn down.
        title = MakeTitle();
        tracks.clear();
        for (const char* name : {"A", "B", "C", "D"})
            Add(name);
        // The replacement title has not been through SetUp, so it gets its own Init, here over the
        // filled list.
        title->Init(&library, 0, 0, nullptr);
        ASSERT_EQ(title->SetCurrentPosition(c.current), S_OK);
        ASSERT_EQ(title->RemoveTrack(tracks[c.removed].get()), S_OK);
        EXPECT_EQ(CurrentPosition(), c.expected);
        ITrack* current = nullptr;
        title->GetCurrentTrack(&current);
        EXPECT_EQ(current == nullptr, c.expected == 0);
    }
}

TEST_F(TitleTest, KindsAndWritableFlagFollowInit)
{
    struct Case {
        int32_t kind;
        int32_t readOnly;
        int32_t kind1;
        int32_t onCard;
        int32_t writable;
    };
    // Writable is the opposite of the read-only argument whatever the kind, and kinds 2 and 3 are
    // the ones on a card.
    const Case cases[] = {{0, 0, 0, 0, 1}, {1, 1, 1, 0, 0}, {2, 1, 0, 1, 0}, {3, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Ref<ITitle> t = MakeTitle();
        t->Init(&library, c.kind, c.readOnly, "pack://");
        int32_t value = -1;
        t->IsKind1(&value);
        EXPECT_EQ(value, c.kind1);
        t->IsOnCard(&value);
        EXPECT_EQ(value, c.onCard);
        t->IsWritable(&value);
        EXPECT_EQ(value, c.writable);
        t->GetKind(&value);
        EXPECT_EQ(value, c.kind);
    }
}

class TitleSequenceTest : public TitleTest {
protected:
    void SetUp() override
    {
        // The base must run first, since Add needs the title it creates. The tracks then stand at
        // places 1 and 2.
        TitleTest::SetUp();
        first = Add("A");
        second = Add("B");
    }
    IPageSequence* AddToTitle(int32_t kind, const char* name, int32_t track, int32_t start, int32_t end)
    {
        sequences.push_back(MakeSequence(kind, name, track, start, end));
        title->AddPageSequence(sequences.back().get());
        return sequences.back().get();
    }
    IPageSequence* AddToTrack(ITrack* track, int32_t kind, const char* name, int32_t start, int32_t end)
    {
        // The track number is passed as 0 because the sequence belongs to the track it is added
        // to; the tests tell these apart by window, name or id.
        sequences.push_back(MakeSequence(kind, name, 0, start, end));
        track->AddPageSequence(sequences.back().get());
        return sequences.back().get();
    }
    ITrack* first = nullptr;
    ITrack* second = nullptr;
    // Held as the fake type so that tests can read its preload counter. Members of a derived class
    // are destroyed before those of its base, so these references go while the title and tracks
    // still exist.
    std::vector<Ref<FakeSequence>> sequences;
};

TEST_F(TitleSequenceTest, TitleSequencesAreActiveAsMenusOrInTheirTrackAndWindow)
{
    IPageSequence* slides = AddToTitle(2, "slides", 1, 1000, 2000);
    IPageSequence* menu = AddToTitle(0, "menu", -3, 0, 0);
    struct Case {
        int32_t track;
        int32_t position;
        IPageSequence* expected;
    };
    // The window includes its start and excludes its end: 2000 already falls to the menu, as does
    // 999. A position of -1 finds the slides although it lies outside 1000 to 2000. The menu
    // answers for either track despite its empty window.
    const Case cases[] = {
        {1, 1500, slides}, {1, -1, slides}, {1, 2000, menu}, {2, 1500, menu}, {1, 999, menu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.track << " at " << c.position);
        IPageSequence* found = nullptr;
        EXPECT_EQ(title->FindPageSequenceAt(c.track, c.position, 0, &found), S_OK);
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(TitleSequenceTest, TrackSequencesComeFirstWhenAskedFor)
{
    IPageSequence* titleMenu = AddToTitle(0, "menu", -3, 0, 0);
    IPageSequence* own = AddToTrack(second, 2, "show", 0, 5000);
    IPageSequence* found = nullptr;
    // The third argument asks for the track's own sequences, which then win over the title's menu
    // although that is active too. With 0 they are left out, as the next lookup shows.
    title->FindPageSequenceAt(2, 100, 1, &found);
    EXPECT_EQ(found, own);
    title->FindPageSequenceAt(2, 100, 0, &found);
    EXPECT_EQ(found, titleMenu);
    title->FindPageSequenceAt(2, 6000, 1, &found);  // outside the track's window
    EXPECT_EQ(found, titleMenu);
    title->FindPageSequenceAt(3, 100, 1, &found);  // no such track
    EXPECT_EQ(found, titleMenu);

    title->FindPageSequenceByNameAt("show", 2, 100, 1, &found);
    EXPECT_EQ(found, own);
    // The menu is no fallback in a lookup by name: with the track's sequences left out, nothing
    // called "show" remains.
    title->FindPageSequenceByNameAt("show", 2, 100, 0, &found);
    EXPECT_EQ(found, nullptr);
    title->FindPageSequenceByNameAt("menu", 7, 123456, 0, &found);  // a menu by its name alone
    EXPECT_EQ(found, titleMenu);
    title->FindPageSequenceByName("show", 2, 1, &found);
    EXPECT_EQ(found, own);
}

TEST_F(TitleSequenceTest, IdLookupTakesTheFirstTrackThatHasOne)
{
    // The number given as the kind is what the id lookup matches.
    IPageSequence* onFirst = AddToTrack(first, 5, "", 0, -1);
    AddToTrack(second, 6, "", 0, -1);
    IPageSequence* found = nullptr;
    EXPECT_EQ(title->FindPageSequenceById(5, 1, &found), S_OK);
    EXPECT_EQ(found, onFirst);  // the second track has none of id 5; its null does not win
    title->FindPageSequenceById(5, 0, &found);
    EXPECT_EQ(found, nullptr);
    // Once the title has a sequence with this id it is preferred over the track's, even with
    // tracks included. This is the reverse of the lookup by position, where the track's own comes
    // first.
    IPageSequence* onTitle = AddToTitle(5, "", -3, 0, -1);
    title->FindPageSequenceById(5, 1, &found);
    EXPECT_EQ(found, onTitle);
}

TEST_F(TitleSequenceTest, PreloadReachesEveryTitleSequenceAndTheTrack)
{
    AddToTitle(0, "menu", -3, 0, 0);
    AddToTrack(first, 2, "show", 0, -1);
    EXPECT_EQ(title->PreloadPresentation(first), S_OK);
    EXPECT_EQ(sequences[0]->preloads, 1);
    EXPECT_EQ(sequences[1]->preloads, 1);
    // Without a track only the title's sequences are preloaded, so the first counter rises to 2
    // and the track's stays at 1.
    EXPECT_EQ(title->PreloadPresentation(nullptr), S_OK);
    EXPECT_EQ(sequences[0]->preloads, 2);
    EXPECT_EQ(sequences[1]->preloads, 1);
}

}  // namespace
}  // namespace core_title_test
