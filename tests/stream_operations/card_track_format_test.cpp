// The card player plays a track in the track's own format as the card's catalog gives it, not in a fixed
// 44.1 kHz stereo; what the catalog cannot tell, or tells out of range, keeps the player's format.
#include <gtest/gtest.h>

#include "stream/operations/card_track_format.h"

namespace {

PD_TrackInfo g_info;
uint32_t g_result = 0;
PD_Handle g_asked = nullptr;

uint32_t FakeGetTrackInfo(PD_Handle track, PD_TrackInfo* out)
{
    g_asked = track;
    *out = g_info;
    return g_result;
}

TEST(CardTrackFormat, TheCatalogsRateAndChannelsWhereItGivesThem)
{
    CatalogControlInterface catalog{};
    catalog.GetTrackInfo = &FakeGetTrackInfo;
    int track = 3;
    const struct {
        const char* what;
        uint32_t rate;
        uint8_t channels;
        uint32_t result;
        int32_t expectRate, expectChannels;
    } cases[] = {
        {"48 kHz mono", 48000, 1, 0, 48000, 1},
        {"32 kHz stereo", 32000, 2, 0, 32000, 2},
        {"22.05 kHz mono", 22050, 1, 0, 22050, 1},
        {"the catalog refuses", 48000, 1, 24, 44100, 2},
        {"no rate, three channels", 0, 3, 0, 44100, 2},
        {"a rate no decoder takes", 11025, 2, 0, 44100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_info = PD_TrackInfo{};
        g_info.samplingFrequency = c.rate;
        g_info.channels = c.channels;
        g_result = c.result;
        const asp::CardTrackFormat format = asp::TrackFormatFromCatalog(&catalog, &track, asp::CardTrackFormat{});
        EXPECT_EQ(g_asked, &track) << "the handle the card units get";
        EXPECT_EQ(format.rate, c.expectRate);
        EXPECT_EQ(format.channels, c.expectChannels);
        EXPECT_EQ(format.bits, 16);
    }
    const asp::CardTrackFormat none = asp::TrackFormatFromCatalog(nullptr, &track, asp::CardTrackFormat{32000, 16, 1});
    EXPECT_EQ(none.rate, 32000);
    EXPECT_EQ(none.channels, 1);
}

}  // namespace
