// Tracks: fields and maps, texts, URLs, markers, page-sequence windows, and what the registered stream
// operation reports; playback answers without an operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core_title/core_objects.h"
#include "tests/core_title/format_operation.h"
#include "zov_result.h"

namespace core_title_test {
namespace {

// Every test gets a fresh track bound to its own fake library. The library is declared before the
// track, so it is destroyed after the track reference, and a track may use it until its end.
class TrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        track = MakeTrack();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests use the
        // track without checking it again.
        ASSERT_NE(track.get(), nullptr);
        ASSERT_EQ(track->Init(&library), S_OK);
    }
    FakeLibrary library;
    Ref<ITrack> track;
};

TEST_F(TrackTest, NewTrackAnswersEmptyTextsZeroCountsAndNoContentType)
{
    using Getter = HRESULT (ITrack::*)(BSTR*);
    // The getters share one signature, so pointers to members let a single loop cover them.
    const Getter getters[] = {&ITrack::GetTitleKey, &ITrack::GetAudioCel, &ITrack::GetTsmCel,
                              &ITrack::GetThumbnailCel, &ITrack::GetName, &ITrack::GetArtist,
                              &ITrack::GetIsrc, &ITrack::GetPackagePath, &ITrack::GetId,
                              &ITrack::GetRomanizedName, &ITrack::GetRomanizedArtist};
    for (Getter getter : getters)
        EXPECT_EQ(Text(track.get(), getter), "");  // "<null>" would be a null BSTR
    // Outputs start at a value the call would not give, so a getter that leaves its output alone
    // fails the check.
    int32_t value = -5;
    track->GetDuration(&value);
    EXPECT_EQ(value, 0);
    using Counter = HRESULT (ITrack::*)(int32_t*);
    for (Counter counter : {&ITrack::GetMarkerCount, &ITrack::GetUrlCount}) {
        value = -5;
        EXPECT_EQ((track.get()->*counter)(&value), S_OK);
        EXPECT_EQ(value, 0);
    }
    // Unlike the counters, this getter fails and still writes: the value was 0 after the loop
    // above, so -1 can only come from this call.
    EXPECT_EQ(track->GetContentType(&value), E_FAIL);
    EXPECT_EQ(value, -1);
}

TEST_F(TrackTest, FieldSettersReplaceAndAnEmptyTextEmpties)
{
    using Setter = HRESULT (ITrack::*)(const char*);
    using Getter = HRESULT (ITrack::*)(BSTR*);
    const std::pair<Setter, Getter> fields[] = {
        {&ITrack::SetTitleKey, &ITrack::GetTitleKey}, {&ITrack::SetAudioCel, &ITrack::GetAudioCel},
        {&ITrack::SetTsmCel, &ITrack::GetTsmCel},     {&ITrack::SetThumbnailCel, &ITrack::GetThumbnailCel},
        {&ITrack::SetIsrc, &ITrack::GetIsrc},         {&ITrack::SetPackagePath, &ITrack::GetPackagePath},
        {&ITrack::SetId, &ITrack::GetId},
    };
    // Two sets in a row tell replacing from appending, which would give "onetwo". The empty text
    // must then read back as an empty string, not as a null one.
    for (const auto& [set, get] : fields) {
        (track.get()->*set)("one");
        (track.get()->*set)("two");
        EXPECT_EQ(Text(track.get(), get), "two");
        (track.get()->*set)("");
        EXPECT_EQ(Text(track.get(), get), "");
    }
}

// The name set through its own setter is read back through the general metadata lookup under NAME.
// The romanized artist uses a separate map, so the plain ARTIST entry stays empty.
TEST_F(TrackTest, NameAndReadingsLiveInTheirMaps)
{
    track->SetName("Song");
    track->SetRomanizedArtist("Romaji");
    BSTR value = nullptr;
    track->GetMetadata("NAME", &value);
    EXPECT_EQ(Take(value), "Song");
    track->GetMetadata("ARTIST", &value);
    EXPECT_EQ(Take(value), "");

    // One name and one romanized artist give the counts 1, 0 and 1. The lookup of the absent
    // ARTIST above must not have created an entry, or the first count would be 2.
    const std::pair<HRESULT (ITrack::*)(IEnumMetadata**), size_t> maps[] = {
        {&ITrack::CreateMetadataEnumerator, 1},
        {&ITrack::CreateUserDataEnumerator, 0},
        {&ITrack::CreateRomanizedMetadataEnumerator, 1},
    };
    for (const auto& [create, expected] : maps) {
        Ref<IEnumMetadata> enumerator;
        ASSERT_EQ((track.get()->*create)(enumerator.out()), S_OK);
        size_t count = 0;
        BSTR tag = nullptr;
        // By COM convention the caller owns each returned string, so both go through Take although
        // only the number of entries matters here.
        while (enumerator->Next(&tag, &value) == S_OK) {
            ++count;
            Take(tag);
            Take(value);
        }
        EXPECT_EQ(count, expected);
    }
    Ref<IEnumMetadata> romanized;
    track->CreateRomanizedMetadataEnumerator(romanized.out());
    BSTR tag = nullptr;
    ASSERT_EQ(romanized->Next(&tag, &value), S_OK);
    EXPECT_EQ(Take(tag), "ARTIST");
    EXPECT_EQ(Take(value), "Romaji");
    // The end of this enumeration is E_FAIL, not S_FALSE, so loops over it compare with S_OK.
    EXPECT_EQ(romanized->Next(&tag, &value), E_FAIL);
}

// A second text of the same type replaces both the label and the text of the first. Types that
// differ only in case are different types.
TEST_F(TrackTest, TextEntriesAreKeptOnePerTypeCaseSensitive)
{
    track->AddText("LYRICS", "first", "la la");
    track->AddText("LYRICS", "second", "lo lo");
    track->AddText("COMMENT", "note", "n");
    BSTR label = nullptr;
    BSTR text = nullptr;
    ASSERT_EQ(track->GetText("LYRICS", &label, &text), S_OK);
    EXPECT_EQ(Take(label), "second");
    EXPECT_EQ(Take(text), "lo lo");
    // An unknown type is no error: the call returns S_OK with two empty strings, so a caller
    // cannot tell a missing entry from the result code.
    ASSERT_EQ(track->GetText("lyrics", &label, &text), S_OK);
    EXPECT_EQ(Take(label), "");
    EXPECT_EQ(Take(text), "");

    Ref<IEnumTexts> enumerator;
    ASSERT_EQ(track->CreateTextEnumerator(enumerator.out()), S_OK);
    BSTR type = nullptr;
    std::vector<std::string> types;
    while (enumerator->Next(&type, &label, &text) == S_OK) {
        types.push_back(Take(type));
        Take(label);
        Take(text);
    }
    // LYRICS was added first but comes out last: the order is that of the type names, not of
    // insertion.
    EXPECT_EQ(types, (std::vector<std::string>{"COMMENT", "LYRICS"}));
}

// One marker and two URLs make 0 the only valid marker index and 0 and 1 the valid URL indexes.
// Each loop tries -1 and the count itself, the nearest values outside.
TEST_F(TrackTest, IndexedGettersRefuseOutsideIndexesAndLeaveOutputs)
{
    Ref<IMarker> marker = MakeMarker();
    marker->Init(track.get(), "m", 0, 0);
    track->AddMarker(marker.get());
    track->AddUrl("http://a", "A");
    track->AddUrl("http://a", "A");  // appended again
    int32_t count = 0;
    track->GetUrlCount(&count);
    EXPECT_EQ(count, 2);

    for (int32_t index : {-1, 1}) {
        SCOPED_TRACE(index);
        // A made-up pointer that is only compared, never followed. It must survive the refused
        // call, which shows that the output is not even cleared.
        IMarker* out = reinterpret_cast<IMarker*>(0x1);
        EXPECT_EQ(track->GetMarker(index, &out), E_INVALIDARG);
        EXPECT_EQ(out, reinterpret_cast<IMarker*>(0x1));
    }
    for (int32_t index : {-1, 2}) {
        SCOPED_TRACE(index);
        BSTR href = reinterpret_cast<BSTR>(0x2);
        BSTR label = reinterpret_cast<BSTR>(0x2);
        EXPECT_EQ(track->GetUrl(index, &href, &label), E_INVALIDARG);
        EXPECT_EQ(href, reinterpret_cast<BSTR>(0x2));
        EXPECT_EQ(label, reinterpret_cast<BSTR>(0x2));
    }
    IMarker* out = nullptr;
    EXPECT_EQ(track->GetMarker(0, &out), S_OK);
    EXPECT_EQ(out, marker.get());
    BSTR href = nullptr;
    BSTR label = nullptr;
    ASSERT_EQ(track->GetUrl(1, &href, &label), S_OK);
    EXPECT_EQ(Take(href), "http://a");
    EXPECT_EQ(Take(label), "A");
}

// Times and addresses are kept as full signed values: -5 pairs with 10, 0 with 0, and 20000 with
// -40000, which would not fit in 16 bits.
TEST_F(TrackTest, MarkerEnumeratorAndMarkersKeepTheirValues)
{
    std::vector<Ref<IMarker>> markers;
    const int32_t times[] = {-5, 0, 20000};
    for (int32_t time : times) {
        markers.push_back(MakeMarker());
        ASSERT_EQ(markers.back()->Init(track.get(), "mark", time, -time * 2), S_OK);
        track->AddMarker(markers.back().get());
    }
    Ref<IEnumMarkers> enumerator;
    ASSERT_EQ(track->CreateMarkerEnumerator(enumerator.out()), S_OK);
    // Skipping nothing succeeds and must not move the position, since the fetch below still
    // expects all three markers.
    EXPECT_EQ(enumerator->Skip(0), S_OK);
    IMarker* items[5] = {};
    uint32_t fetched = 0;
    // Asking for five when three are left delivers the three and returns S_FALSE, so callers have
    // to go by the fetched count.
    EXPECT_EQ(enumerator->Next(5, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    for (size_t i = 0; i < 3; ++i) {
        // 1 is none of the expected times or addresses, so an output left unwritten shows up.
        int32_t time = 1;
        int32_t address = 1;
        items[i]->GetTime(&time);
        items[i]->GetAddress(&address);
        EXPECT_EQ(time, times[i]);
        EXPECT_EQ(address, -times[i] * 2);
        EXPECT_EQ(Text(items[i], &IMarker::GetName), "mark");
    }
}

// One sequence runs from 1000 without an end, as -1 stands for none; the other covers 0 up to but
// not including 5000. They overlap from 1000 to 4999.
TEST_F(TrackTest, SequenceWindowsIncludeTheirStartAndExcludeTheirEnd)
{
    auto open = MakeSequence(2, "open", 0, 1000, -1);
    auto closed = MakeSequence(2, "closed", 0, 0, 5000);
    track->AddPageSequence(open.get());
    track->AddPageSequence(closed.get());
    struct Case {
        int32_t position;
        IPageSequence* at;
        IPageSequence* openByName;
    };
    // At 999 only the closed window fits, and the lookup of "open" by name gives null. At 1000
    // both fit and the sequence added first wins. At 5000 the closed one has ended. Position -1
    // lies in neither window, yet it still gives the first sequence.
    const Case cases[] = {
        {-1, open.get(), open.get()},  {999, closed.get(), nullptr}, {1000, open.get(), open.get()},
        {5000, open.get(), open.get()}, {90000, open.get(), open.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        IPageSequence* found = nullptr;
        EXPECT_EQ(track->FindPageSequenceAt(c.position, &found), S_OK);
        EXPECT_EQ(found, c.at);
        EXPECT_EQ(track->FindPageSequenceByNameAt("open", c.position, &found), S_OK);
        EXPECT_EQ(found, c.openByName);
    }
    Ref<ITrack> other = MakeTrack();
    auto closedOnly = MakeSequence(2, "closed", 0, 0, 5000);
    other->AddPageSequence(closedOnly.get());
    // The output starts as a valid pointer, so the null must be written by the call. Position 5000
    // is the excluded end of the only sequence.
    IPageSequence* found = open.get();
    other->FindPageSequenceAt(5000, &found);
    EXPECT_EQ(found, nullptr);
}

TEST_F(TrackTest, SequencesAreFoundByNameAndIdAndAnEmptyNameTakesTheFirst)
{
    auto first = MakeSequence(3, "first", 0, 0, 10);
    auto second = MakeSequence(4, "second", 0, 0, -1);
    auto nameless = Ref<FakeSequence>(new FakeSequence(nullptr, 0, 0, -1));
    nameless->AddRef();
    track->AddPageSequence(nameless.get());
    track->AddPageSequence(first.get());
    track->AddPageSequence(second.get());
    IPageSequence* found = nullptr;
    // With an empty name any sequence whose window holds the position will do. Both the nameless
    // and the second one are open-ended at 999999, and the nameless one was added first.
    track->FindPageSequenceByNameAt("", 999999, &found);
    EXPECT_EQ(found, nameless.get());
    // The window of "first" ends at 10, so the lookup at 50 finds nothing, while the lookup by
    // name alone below ignores the window and finds it.
    track->FindPageSequenceByNameAt("first", 50, &found);
    EXPECT_EQ(found, nullptr);
    track->FindPageSequenceByName("first", &found);
    EXPECT_EQ(found, first.get());
    track->FindPageSequenceByName("", &found);  // a sequence without a controller has no name
    EXPECT_EQ(found, nullptr);
    track->FindPageSequenceById(4, &found);
    EXPECT_EQ(found, second.get());
    track->FindPageSequenceById(9, &found);
    EXPECT_EQ(found, nullptr);

    Ref<IEnumPageSequences> enumerator;
    ASSERT_EQ(track->CreatePageSequenceEnumerator(enumerator.out()), S_OK);
    // Skipping exactly to the end is still a full success; only a step beyond it gives S_FALSE.
    EXPECT_EQ(enumerator->Skip(3), S_OK);
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
}

TEST_F(TrackTest, FormatAndKindComeFromTheRegisteredOperation)
{
    Ref<FormatOperation> operation(new FormatOperation(kAspKindOwnAac));
    operation->AddRef();
    track->SetAudioCel("pack://registered");
    // The library maps the audio cel name to the operation's address as a plain integer. That
    // holds no reference, so the local operation has to stay alive while the track may look it up.
    library.names["pack://registered"] = reinterpret_cast<intptr_t>(operation.get());

    int32_t kind = -1;
    EXPECT_EQ(track->GetContentType(&kind), S_OK);
    EXPECT_EQ(kind, kAspKindOwnAac);

    // The four-value call must leave the last two slots at -1; the six-value call then fills them
    // with 0 and 128000.
    int32_t values[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(track->GetAudioFormat4(&values[0], &values[1], &values[2], &values[3]), S_OK);
    EXPECT_EQ(std::vector<int32_t>(values, values + 6), (std::vector<int32_t>{44100, 16, 2, 1234, -1, -1}));
    EXPECT_EQ(track->GetAudioFormat(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]), S_OK);
    EXPECT_EQ(values[4], 0);
    EXPECT_EQ(values[5], 128000);

    // The operation is found through the current audio cel. Once the name changes to an
    // unregistered one the query fails, even though it worked a moment ago, and the output stays
    // as it was.
    track->SetAudioCel("pack://other");
    values[0] = -1;
    EXPECT_EQ(track->GetAudioFormat4(&values[0], &values[1], &values[2], &values[3]), E_FAIL);
    EXPECT_EQ(values[0], -1);
}

TEST_F(TrackTest, PlaybackWithoutAnOperationMakesTheTrackCurrentAndAnswersTwo)
{
    // The result 2 is neither S_OK nor S_FALSE, but as an HRESULT it still counts as success. The
    // track becomes the library's current one although nothing plays.
    EXPECT_EQ(track->PlayBetweenMarkers(nullptr, nullptr), 2);
    EXPECT_EQ(library.currentTrack, track.get());
    int32_t state = -1;
    EXPECT_EQ(track->GetStreamState(&state), S_OK);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(track->IsPaused(&state), S_OK);
    EXPECT_EQ(state, 0);
    // With no operation behind the track, these controls have nothing to act on and still report
    // S_OK.
    EXPECT_EQ(track->TogglePause(), S_OK);
    EXPECT_EQ(track->Stop(), S_OK);
    EXPECT_EQ(track->SetStreamOption2(1), S_OK);
}

TEST_F(TrackTest, PlayWithAnOperationPassesTheTimeMapAndRefusesATrackThatIsNotCurrent)
{
    Ref<FormatOperation> operation(new FormatOperation(kAspKindMp3));
    operation->AddRef();
    track->SetAudioCel("a.mp3");
    track->SetTsmCel("tsm");
    library.names["a.mp3"] = reinterpret_cast<intptr_t>(operation.get());
    Ref<IMarker> from = MakeMarker();
    from->Init(track.get(), "from", 1500, 300);
    // The start marker supplies time 1500 and address 300, and the null end marker turns into -1
    // and 0, which gives the recorded "tsm 1500 300 -1 0". The one stop shows that even a first
    // play stops the operation beforehand.
    EXPECT_EQ(track->PlayBetweenMarkers(from.get(), nullptr), S_OK);
    EXPECT_EQ(operation->played, (std::vector<std::string>{"tsm 1500 300 -1 0"}));
    EXPECT_EQ(operation->stops, 1);

    // A current title whose current track is another one.
    Ref<ITitle> title = MakeTitle();
    Ref<ITrack> other = MakeTrack();
    title->AddTrack(other.get());
    title->Init(&library, 0, 0, nullptr);
    library.currentTitle = title.get();
    EXPECT_EQ(track->Play(0, 0, -1, 0), kZovNotCurrent);
    EXPECT_EQ(operation->stops, 1);  // refused before anything was stopped
    // The library outlives the local title, so its raw pointer is cleared before the title's
    // reference goes away.
    library.currentTitle = nullptr;
}

}  // namespace
}  // namespace core_title_test
