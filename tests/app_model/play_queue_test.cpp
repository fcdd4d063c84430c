// The play queue: entries in list order and the play order as entry numbers, in list and shuffled
// order, with a track listed twice and with tracks whose content is away.
#include "app/model/play_queue.h"
#include "tests/app_model/scripted_title.h"

namespace model_test {
namespace {

using Order = std::vector<int>;

// Checks how a play queue turns a playlist into numbered entries and a play order. Tracks() makes
// core tracks and registers the content of those that are present; each case lists them in a
// ScriptedTitle with a known shuffle, loads the queue from it and compares order, entries and
// current position. The fixture owns the tracks through made_, and they look up their content in
// library_, so each case must release its tracks and empty both before the next one starts.
class PlayQueue : public ::testing::Test {
protected:
    // Drops the reference each track was created with. The case loop also calls this by hand and
    // must then clear made_, or the framework's own call would release the tracks twice.
    void TearDown() override
    {
        for (ITrack* track : made_)
            track->Release();
    }

    // Tracks named "t1".."tn"; `missing` names those whose content is away.
    std::vector<ITrack*> Tracks(int count, std::initializer_list<int> missing = {})
    {
        std::vector<ITrack*> tracks;
        for (int i = 1; i <= count; ++i) {
            ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
            const std::string name = "t" + std::to_string(i);
            track->Init(&library_);
            track->SetName(name.c_str());
            // The name doubles as the content reference, so registering the same string in the
            // library is what makes a track's content present.
            track->SetAudioCel(name.c_str());
            if (std::find(missing.begin(), missing.end(), i) == missing.end())
                library_.present[name] = true;
            tracks.push_back(track);
            // The returned vector only borrows the tracks; this list holds them for release.
            made_.push_back(track);
        }
        return tracks;
    }

    NamesLibrary library_;
    std::vector<ITrack*> made_;
};

TEST_F(PlayQueue, OrderAndCurrentPositionInListAndShuffledOrder)
{
    // The permutation holds list indexes from 0, while entries and positions count from 1.
    struct Case {
        const char* name;
        std::vector<int> listing;          // track numbers in list order
        std::vector<size_t> permutation;   // the shuffle's order of list indexes; empty: list order
        std::initializer_list<int> missing;
        int current;                       // current list position before the load, 0 for none
        // Counts queue entries, not list positions, and -1 means none: with t2 away, entry 3 is t4
        // at list position 4.
        int startEntry;
        Order order;
        int position;                      // current position afterwards
        std::vector<std::string> queue;
    };
    // In the second case entry 4 is list index 3. Moving it to the front of {5, 2, 0, 4, 3, 1}
    // gives {3, 5, 2, 0, 4, 1}, hence entries 4, 6, 3, 1, 5, 2. A track listed twice is one
    // pointer, so its entries are handed out lowest first, unless the start entry names the
    // second.
    const Case cases[] = {
        {"list order from entry 4", {1, 2, 3, 4, 5, 6}, {}, {}, 0, 4, {-1, 1, 2, 3, 4, 5, 6}, 4,
         {"t1", "t2", "t3", "t4", "t5", "t6"}},
        {"shuffled from entry 4: it plays first", {1, 2, 3, 4, 5, 6}, {5, 2, 0, 4, 3, 1}, {}, 0, 4,
         {-1, 4, 6, 3, 1, 5, 2}, 1, {"t1", "t2", "t3", "t4", "t5", "t6"}},
        {"list order keeps the current track", {1, 2, 3, 4}, {}, {}, 3, -1, {-1, 1, 2, 3, 4}, 3,
         {"t1", "t2", "t3", "t4"}},
        {"no current track and no start entry", {1, 2}, {}, {}, 0, -1, {-1, 1, 2}, 0, {"t1", "t2"}},
        {"a track listed twice, list order", {1, 2, 3, 4, 2}, {}, {}, 0, 1, {-1, 1, 2, 3, 4, 5}, 1,
         {"t1", "t2", "t3", "t4", "t2"}},
        {"a track listed twice, shuffled: lower entry first", {1, 2, 3, 4, 2}, {4, 1, 0, 2, 3}, {}, 0, 1,
         {-1, 1, 2, 5, 3, 4}, 1, {"t1", "t2", "t3", "t4", "t2"}},
        {"shuffled from the second of two entries", {1, 2, 3, 4, 2}, {0, 1, 2, 3, 4}, {}, 0, 5,
         {-1, 5, 1, 2, 3, 4}, 1, {"t1", "t2", "t3", "t4", "t2"}},
        {"content away: left out, still in the play order", {1, 2, 3, 4}, {}, {2}, 0, 3, {-1, 1, -1, 2, 3}, 4,
         {"t1", "t3", "t4"}},
        {"content away, shuffled", {1, 2, 3, 4}, {3, 1, 2, 0}, {2}, 0, 1, {-1, 1, 3, -1, 2}, 1, {"t1", "t3", "t4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ITrack*> tracks = Tracks(6, c.missing);
        ScriptedTitle* title = new ScriptedTitle();
        // Pairs with the Release at the end of the case.
        title->AddRef();
        for (int number : c.listing)
            title->AddTrack(tracks[static_cast<size_t>(number) - 1]);
        title->permutation = c.permutation;
        if (c.current > 0)
            title->current = static_cast<size_t>(c.current) - 1;
        // Only the mode is set, not the shuffled state, so the list is still unshuffled when Load
        // begins and the queue itself has to apply the shuffle.
        if (!c.permutation.empty())
            title->playMode = 0;

        CPlayQueue queue;
        queue.Load(title, c.startEntry);
        EXPECT_EQ(queue.Order(), c.order);
        EXPECT_EQ(QueueNames(queue), c.queue);
        // Without a current track the title fails and writes nothing, so 0 stands for none.
        int32_t position = 0;
        title->GetCurrentPosition(&position);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(title->playMode, c.permutation.empty() ? 1 : 0);  // the play mode is restored
        EXPECT_EQ(title->list.size(), c.listing.size());             // nothing is removed ...
        EXPECT_EQ(title->removals + title->saves, 0);                // ... and nothing rewritten
        // The start entry must sit in the play order exactly where the title's current position
        // points.
        if (c.startEntry >= 1) {
            EXPECT_EQ(queue.OrderPositionOf(c.startEntry), c.position);
        }
        title->Release();
        TearDown();
        made_.clear();
        // Names left from an earlier case would make a missing track present: t2 is registered by
        // the first case and must be away in the last two.
        library_.present.clear();
    }
}

TEST_F(PlayQueue, WithoutAPlaylistTheQueueIsEmpty)
{
    CPlayQueue queue;
    queue.Load(nullptr, 3);
    EXPECT_EQ(queue.EntryCount(), 0);
    EXPECT_EQ(queue.Order(), Order{-1});
    EXPECT_EQ(queue.TrackAt(1), nullptr);
    // Entry 1 does not exist, which gives -1; asking for -1 gives 0, the index of the leading
    // element.
    EXPECT_EQ(queue.OrderPositionOf(1), -1);
    EXPECT_EQ(queue.OrderPositionOf(-1), 0);
}

TEST_F(PlayQueue, RepeatModesMapToTheCorePlayModes)
{
    // Repeat values outside 0 to 3 fall back to mode 1, as for 0. Only repeat 3 gives a mode with
    // a low byte of 0, which the scripted title treats as shuffle.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 0x301}, {2, 0x201}, {3, 0}, {4, 1}, {-1, 1}};
    for (const auto& [repeat, mode] : cases)
        EXPECT_EQ(PlayModeOfRepeatMode(repeat), mode) << repeat;
}

}  // namespace
}  // namespace model_test
