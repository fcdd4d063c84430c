// The card drive map: which drive is in use as cards come and go.
#include <gtest/gtest.h>

#include "app/controller/card_drives.h"

namespace {

struct CardStep {
    bool arrive;
    int device;
    int drive;
    int currentAfter;
};

TEST(CardDriveMap, TheCurrentDriveFollowsArrivalsAndFallsBackToTheSmallestDriveLeft)
{
    const CardStep steps[] = {
        {true, 1, 7, 7},           // the first card, in G:
        {true, 2, 5, 5},           // a second card becomes current
        {true, 3, 9, 9},
        {false, 3, 9, 5},          // the current one leaves: the smallest drive left
        {false, 1, 4, 5},          // a drive never seen changes nothing but stays harmless
        {false, 2, 5, 7},
        {true, 0x10004, 7, 7},     // the same drive again: the new device replaces the old
        {false, 4, 7, -1},
    };
    CCardDriveMap map;
    EXPECT_EQ(map.CurrentDrive(), -1);
    for (const CardStep& step : steps) {
        if (step.arrive)
            map.Arrive(step.device, step.drive);
        else
            map.Remove(step.drive, nullptr);
        EXPECT_EQ(map.CurrentDrive(), step.currentAfter) << "drive " << step.drive;
    }
    EXPECT_TRUE(map.Empty());
}

TEST(CardDriveMap, AnArrivalKeepsTheLow16BitsOfTheDeviceAndAClosedSource)
{
    CCardDriveMap map;
    map.Arrive(0x7FFF0003, 6);
    map.Current()->cookie = 42;
    map.Arrive(0x00050002, 6);
    ASSERT_NE(map.Find(6), nullptr);
    EXPECT_EQ(map.Find(6)->device, 2);
    EXPECT_EQ(map.Find(6)->cookie, 0);
    CCardDriveMap::Entry removed;
    map.Find(6)->cookie = 9;
    EXPECT_TRUE(map.Remove(6, &removed));
    EXPECT_EQ(removed.cookie, 9);
    EXPECT_FALSE(map.Remove(6, &removed));
    EXPECT_EQ(map.Current(), nullptr);
}

}  // namespace
