// The title list, current title and track, the name registry and the track snapshot.
#include <string>
#include <vector>

#include "core/library/name_registry.h"
#include "core/library/track_snapshot.h"
#include "library_fixture.h"
#include "tests/support/core/fake_stream_operation.h"
#include "zov_result.h"

namespace library_test {
namespace {

// Reads on from the enumerator's present position and moves it, so a second call continues where
// the first ended. Asking for more than is left is fine: only the first got entries are filled and
// read.
std::vector<std::string> Ids(IEnumTracks* tracks, uint32_t count = 100)
{
    std::vector<ITrack*> fetched(count);
    uint32_t got = 0;
    tracks->Next(count, fetched.data(), &got);
    std::vector<std::string> ids;
    for (uint32_t i = 0; i < got; ++i) {
        BSTR id = nullptr;
        fetched[i]->GetId(&id);
        ids.push_back(Text(id));
    }
    return ids;
}

using Strings = std::vector<std::string>;

TEST(NameRegistryTest, FirstValueStaysAndUnregisterIgnoresTheValue)
{
    zov::NameRegistry names;
    names.Register("b", 5);
    names.Register("b", 7);
    // The second Register neither replaces the 5 nor queues behind it: after one Unregister the
    // name is gone.
    EXPECT_EQ(names.Find("b"), 5);
    names.Unregister("b");
    EXPECT_EQ(names.Find("b"), 0);
}

TEST(NameRegistryTest, EveryNameIsFoundWhateverTheOrderOfRegistration)
{
    // Names that differ by case, by a prefix or in high bytes are each their own.
    const std::vector<std::string> names = {"ab", "a", "B", "\x82\xa0", "pack://01", "pack://0", "", "\x7f", "Z"};
    zov::NameRegistry registry;
    // Values start at 1 because Find answers 0 for a name it does not have.
    for (size_t i = 0; i < names.size(); ++i)
        registry.Register(names[i], static_cast<intptr_t>(i + 1));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(registry.Find(names[i]), static_cast<intptr_t>(i + 1)) << i;
    // Near misses of registered names: "b" differs from "B" by case only, and "abc" extends "ab".
    EXPECT_EQ(registry.Find("b"), 0);
    EXPECT_EQ(registry.Find("abc"), 0);
}

class LibraryTitlesTest : public LibraryTest {};

TEST_F(LibraryTitlesTest, IndexOutsideTheListGivesNull)
{
    AddTitle("a", {});
    // With one title only index 0 is valid, so 1 is the first index past the end.
    for (int32_t index : {-1, 1, 1000}) {
        // A non-null start value shows that GetTitle itself writes the null, although it answers
        // S_OK.
        ITitle* title = reinterpret_cast<ITitle*>(1);
        EXPECT_EQ(library_->GetTitle(index, &title), S_OK);
        EXPECT_EQ(title, nullptr) << index;
    }
}

TEST_F(LibraryTitlesTest, TitleEnumeratorFollowsTheLiveList)
{
    ITitle* a = AddTitle("a", {});
    IEnumTitles* titles = nullptr;
    ASSERT_EQ(library_->CreateTitleEnumerator(&titles), S_OK);
    // Added after the enumerator was made, yet fetched below: the enumerator reads the list at
    // Next instead of copying it. The track enumerator, by contrast, is a snapshot.
    ITitle* b = AddTitle("b", {});
    ITitle* got[2] = {};
    uint32_t fetched = 0;
    EXPECT_EQ(titles->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
    titles->Release();
}

TEST_F(LibraryTitlesTest, SwitchingTitlesIsRefusedWhileTheCurrentTrackStreams)
{
    ITitle* playing = AddTitle("playing", {"t1"});
    ITitle* other = AddTitle("other", {"t2"});
    // Makes t1 the title's current track, the one whose stream is looked up under "audio:t1".
    ASSERT_EQ(playing->SetCurrentPosition(1), S_OK);
    ASSERT_EQ(library_->SetCurrentTitle(playing), S_OK);

    test_support::FakeStreamOperation* stream = test_support::FakeStreamOperation::Make(1, {});
    stream->playing = true;
    // The registry stores a plain number, so the pointer is first converted to IAspOperation; the
    // address of that base may differ from the address of the whole object.
    library_->RegisterName(reinterpret_cast<intptr_t>(static_cast<IAspOperation*>(stream)), "audio:t1");

    const int resets = events_->sequenceResets;
    EXPECT_EQ(library_->SetCurrentTitle(other), kZovBusy);
    ITitle* current = nullptr;
    library_->GetCurrentTitle(&current);
    EXPECT_EQ(current, playing);
    // A refused switch leaves the page sequence alone as well as the title.
    EXPECT_EQ(events_->sequenceResets, resets);

    // The same title is always accepted, and the current page sequence is cleared.
    EXPECT_EQ(library_->SetCurrentTitle(playing), S_OK);
    EXPECT_EQ(events_->sequenceResets, resets + 1);
    EXPECT_EQ(events_->lastSequence, nullptr);

    // The stream remains registered, so it is the playing state that blocks the switch and not the
    // name.
    stream->playing = false;
    EXPECT_EQ(library_->SetCurrentTitle(other), S_OK);
    // The name goes before the stream is released, so the registry never points at a dead object.
    // The value 0 does not matter, since names are removed by name alone.
    library_->UnregisterName(0, "audio:t1");
    stream->Release();
}

TEST_F(LibraryTitlesTest, NewTrackStreamingIsRefusedOnlyWhenAnotherTrackIsCurrent)
{
    ITitle* title = AddTitle("a", {"t1", "t2"});
    ITrack* first = TrackOf(title, 1);
    ITrack* second = TrackOf(title, 2);
    test_support::FakeStreamOperation* stream = test_support::FakeStreamOperation::Make(1, {});
    stream->playing = true;
    library_->RegisterName(reinterpret_cast<intptr_t>(static_cast<IAspOperation*>(stream)), "audio:t2");

    EXPECT_EQ(library_->SetCurrentTrack(second), S_OK);  // no current track yet
    // The track being left is the one that streams, and the change is still accepted: the check
    // looks at the new track.
    EXPECT_EQ(library_->SetCurrentTrack(first), S_OK);
    EXPECT_EQ(library_->SetCurrentTrack(second), kZovBusy);
    ITrack* current = nullptr;
    library_->GetCurrentTrack(&current);
    EXPECT_EQ(current, first);
    // Clearing the current track is accepted too, although the stream is still playing.
    EXPECT_EQ(library_->SetCurrentTrack(nullptr), S_OK);

    library_->UnregisterName(0, "audio:t2");
    stream->Release();
}

TEST_F(LibraryTitlesTest, CurrentTrackOutlivesTheReleaseOfItsTitle)
{
    ITitle* title = AddTitle("a", {"t1"});
    ASSERT_EQ(library_->SetCurrentTrack(TrackOf(title, 1)), S_OK);
    // Drops the titles, so the current track survives only through the library's own reference.
    ASSERT_EQ(library_->RemoveAllTitles(), S_OK);
    ITrack* current = nullptr;
    library_->GetCurrentTrack(&current);
    ASSERT_NE(current, nullptr);
    BSTR id = nullptr;
    EXPECT_EQ(current->GetId(&id), S_OK);  // still a live object (the sanitizer build would catch a freed one)
    EXPECT_EQ(Text(id), "t1");
}

TEST_F(LibraryTitlesTest, SearchesAcrossTitlesFindTheFirstHolder)
{
    ITitle* playlist = AddTitle("playlist", {"x"});
    // Marks the title as a playlist, which the search for a source title passes over.
    playlist->SetWritable(1);
    ITitle* source = AddTitle("source", {});
    ITrack* track = TrackOf(playlist, 1);
    // The same track object now sits in both titles, and the playlist comes first in the list.
    source->AddTrack(track);

    ITitle* found = nullptr;
    library_->FindTitleOfTrack(track, &found);
    EXPECT_EQ(found, playlist);
    library_->FindSourceTitleOfTrack(track, &found);
    EXPECT_EQ(found, source);
    library_->FindTitleByName("source", &found);
    EXPECT_EQ(found, source);
    // A name must match in full; a leading part finds nothing and clears the earlier result.
    library_->FindTitleByName("sourc", &found);
    EXPECT_EQ(found, nullptr);
}

TEST_F(LibraryTitlesTest, SnapshotKeepsOneTrackPerIdFromTheLaterTitleSortedById)
{
    ITitle* first = AddTitle("first", {"b", "a"});
    ITitle* second = AddTitle("second", {"c", "a"});
    IEnumTracks* tracks = nullptr;
    ASSERT_EQ(library_->CreateTrackEnumerator(&tracks), S_OK);
    std::vector<ITrack*> got(4);
    uint32_t fetched = 0;
    // Four tracks went in, but the two with id "a" count once, so only three of the four asked for
    // can be given and Next answers 1.
    EXPECT_EQ(tracks->Next(4, got.data(), &fetched), 1);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(got[0], TrackOf(second, 2));  // "a" of the later title
    EXPECT_EQ(got[1], TrackOf(first, 1));
    EXPECT_EQ(got[2], TrackOf(second, 1));

    // Made once: releasing every title leaves the snapshot's tracks alive.
    library_->RemoveAllTitles();
    tracks->Reset();
    EXPECT_EQ(Ids(tracks), (Strings{"a", "b", "c"}));
    tracks->Release();
}

TEST_F(LibraryTitlesTest, SnapshotCloneContinuesIndependently)
{
    AddTitle("t", {"1", "2", "3", "4"});
    IEnumTracks* tracks = nullptr;
    ASSERT_EQ(library_->CreateTrackEnumerator(&tracks), S_OK);
    ITrack* one = nullptr;
    // Two single fetches move the position to "3"; the count pointer may be null.
    tracks->Next(1, &one, nullptr);
    tracks->Next(1, &one, nullptr);
    IEnumTracks* clone = nullptr;
    ASSERT_EQ(tracks->Clone(&clone), S_OK);
    EXPECT_EQ(Ids(clone, 1), Strings{"3"});
    // The clone has already taken "3", yet the original still gives it: the position was copied
    // and is not shared.
    EXPECT_EQ(Ids(tracks), (Strings{"3", "4"}));
    EXPECT_EQ(Ids(clone), Strings{"4"});
    // Nothing is left to skip, which answers 1 like a short Next.
    EXPECT_EQ(clone->Skip(1), 1);
    tracks->Release();
    clone->Release();
}

TEST_F(LibraryTitlesTest, SnapshotOrdersByPackageTimeThenId)
{
    struct Row {
        uint64_t time;
        const char* id;
    };
    // Unsigned times: the top bit set sorts last; tracks without a package time come first.
    const Row rows[] = {{0x8000000000000000ull, "old-top-bit"}, {5, "b"}, {0, "z"}, {5, "a"}, {2, "x"}, {0, "y"}};
    std::vector<zov::SnapshotEntry> entries;
    for (const Row& row : rows) {
        ITrack* track = MakeByOrdinal<ITrack>(10);
        track->SetId(row.id);
        entries.push_back({track, row.time, row.id});
    }
    // Equal times fall back to the id: time 0 gives y, z, then 2 gives x, then 5 gives a, b.
    // Compared as signed numbers, the top-bit row would come first.
    zov::SortSnapshot(entries);
    Strings order;
    for (const zov::SnapshotEntry& entry : entries) {
        order.push_back(entry.id);
        // The entries hold plain pointers, so the reference from making each track is dropped here
        // by hand.
        entry.track->Release();
    }
    EXPECT_EQ(order, (Strings{"y", "z", "x", "a", "b", "old-top-bit"}));
}

}  // namespace
}  // namespace library_test
