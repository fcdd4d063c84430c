// A title's play orders: places that follow removals in the shuffled order too, and the track
// enumerator's live view when the play order changes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/model/list_enumerator.h"
#include "core/title/track_orders.h"
#include "tests/core_title/core_objects.h"

namespace core_title_test {
namespace {

class TrackOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            tracks.push_back(MakeTrack());
            orders.Append(tracks.back().get());
        }
        orders.Start();
    }
    ITrack* T(size_t i) const { return tracks[i].get(); }
    // D C B A, one new reference each as the shuffled order holds them.
    void ShuffleReversed()
    {
        std::vector<ITrack*> order;
        for (size_t i = tracks.size(); i-- > 0;) {
            T(i)->AddRef();
            order.push_back(T(i));
        }
        orders.UseShuffled(std::move(order));
    }

    std::vector<Ref<ITrack>> tracks;
    zov::TrackOrders orders;  // released before the tracks' own references
};

TEST_F(TrackOrdersTest, StopPlaceFollowsRemovalsLikeTheCurrentPlace)
{
    struct Case {
        size_t stop;
        size_t removed;
        std::optional<size_t> expected;
    };
    const Case cases[] = {{2, 0, 1}, {2, 2, 2}, {1, 3, 1}, {3, 3, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stop " << c.stop << ", removed " << c.removed);
        orders.Clear();
        for (auto& track : tracks)
            orders.Append(track.get());
        orders.Start();
        orders.stop = c.stop;
        orders.Remove(T(c.removed));
        EXPECT_EQ(orders.stop, c.expected);
    }
}

TEST_F(TrackOrdersTest, RemovalFromTheActiveShuffledOrderMovesItsPlaces)
{
    ShuffleReversed();  // D C B A
    orders.current = 3;  // A
    orders.stop = 0;     // D
    orders.Remove(T(3)); // D goes: places before it move back
    ASSERT_EQ(orders.Active().size(), 3u);
    ASSERT_EQ(orders.current, 2u);
    EXPECT_EQ(orders.Active()[*orders.current], T(0));
    EXPECT_EQ(orders.stop, 0u);
    EXPECT_EQ(orders.Active()[0], T(2));
    EXPECT_EQ(orders.List().size(), 3u);

    orders.Remove(T(0));  // the current track, the last place: none follows
    EXPECT_FALSE(orders.current.has_value());
}

TEST_F(TrackOrdersTest, ClearReleasesBothOrders)
{
    ShuffleReversed();
    orders.Clear();
    EXPECT_TRUE(orders.Active().empty());
    EXPECT_FALSE(orders.ShuffledActive());
    EXPECT_EQ(T(0)->AddRef(), 2);  // ours and this call
    T(0)->Release();
}

TEST_F(TrackOrdersTest, EnumeratorContinuesOverTheShuffledOrderFromTheSameIndex)
{
    Ref<IEnumTracks> enumerator;
    ASSERT_EQ(zov::CZovListEnumerator<ITrack>::Create(
                  [this]() -> const std::vector<ITrack*>& { return orders.Active(); }, 0, enumerator.out()),
              S_OK);
    ITrack* items[4] = {};
    uint32_t fetched = 0;
    ASSERT_EQ(enumerator->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(items[0], T(0));
    ShuffleReversed();
    ASSERT_EQ(enumerator->Next(4, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(items[0], T(2));  // index 1 of D C B A
    EXPECT_EQ(items[2], T(0));
}

}  // namespace
}  // namespace core_title_test
