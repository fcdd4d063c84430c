// The own-format AAC player takes its format from the first ADTS header: every rate the decoder plays
// (48 down to 16 kHz) as the header gives it, anything else as 44.1 kHz; the channel configuration; 16 bits.
#include <gtest/gtest.h>

#include <cstdio>

#include "stream/operations/players.h"

namespace {

TEST(AdtsProbe, RateByTheSamplingIndexAndChannelsByTheConfiguration)
{
    const struct {
        int index;
        int channels;
        int32_t rate;
    } cases[] = {{3, 2, 48000}, {4, 2, 44100}, {5, 1, 32000}, {6, 2, 24000},
                 {7, 1, 22050}, {8, 2, 16000}, {2, 2, 44100}, {11, 1, 44100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        FILE* file = std::tmpfile();
        const unsigned char header[7] = {0xFF, 0xF1, static_cast<unsigned char>(0x40 | (c.index << 2) | (c.channels >> 2)),
                                         static_cast<unsigned char>((c.channels & 3) << 6), 0x00, 0x1F, 0xFC};
        std::fwrite(header, 1, sizeof header, file);
        std::fseek(file, 0, SEEK_SET);
        int32_t rate = 0, bits = 0, channels = 0;
        asp::ProbeAdtsHeader(file, &rate, &bits, &channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(std::ftell(file), 0) << "the stream stays where it was";
        std::fclose(file);
    }
}

}  // namespace
