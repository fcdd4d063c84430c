/*
 * Serialises coded channels into one ADTS frame and predicts the size of the side information.
 * ChannelHeaderBits must count exactly what the Write functions emit, since the bit budget relies
 * on it. WriteFrame writes elements, fill and end marker behind a gap of seven bytes, settles the
 * reservoir, and fills in the header last, when length and fullness are known.
 */
#include "codecs/aac/encoder/bitstream_writer.h"

#include <algorithm>

#include "codecs/aac/encoder/bit_allocation.h"
#include "codecs/aac/encoder/codebook_access.h"
#include "codecs/aac/encoder/noiseless_coding.h"
#include "codecs/common/bit_writer.h"

namespace aacenc {
namespace {

constexpr int kIdSce = 0;
constexpr int kIdCpe = 1;
constexpr int kIdLfe = 3;
constexpr int kIdFil = 6;
constexpr int kIdEnd = 7;
constexpr int kAdtsHeaderBytes = 7;

// Writes 15 bits for short blocks and 11 for long ones; IcsInfoBits must be kept in step.
void WriteIcsInfo(codecs::BitWriter& w, const EncoderChannel& ch)
{
    w.Write(0, 1);
    w.Write(static_cast<uint32_t>(ch.windowSequence), 2);
    w.Write(static_cast<uint32_t>(ch.windowShape), 1);
    if (ch.windowSequence == kEightShort) {
        w.Write(static_cast<uint32_t>(ch.maxSfb), 4);
        WriteScaleFactorGrouping(w, ch);
    } else {
        w.Write(static_cast<uint32_t>(ch.maxSfb), 6);
        w.Write(0, 1);
    }
}

// Differences from -60 to 60 map to table entries 0 to 120, so a difference of 0 uses entry 60.
void WriteScaleFactorData(codecs::BitWriter& w, const EncoderChannel& ch)
{
    ForEachScaleFactorDifference(ch, [&w](int diff) {
        // The rate control keeps differences codable; clamp so that no table is read outside it.
        const Codeword c = ScaleFactorCodeword(std::clamp(diff, -60, 60) + 60);
        w.Write(c.code, static_cast<unsigned>(c.length));
    });
}

void WriteIndividualStream(codecs::BitWriter& w, const EncoderChannel& ch, bool commonWindow)
{
    w.Write(static_cast<uint32_t>(ch.globalGain), 8);
    // With a common window the pair element has already written this information once for both
    // channels.
    if (!commonWindow)
        WriteIcsInfo(w, ch);
    WriteSectionData(w, ch);
    WriteScaleFactorData(w, ch);
    w.Write(0, 1);  // pulse_data_present
    w.Write(static_cast<uint32_t>(ch.tnsPresent), 1);
    w.Write(0, 1);  // gain_control_data_present
    for (int i = 0; i < ch.codewordCount; ++i)
        w.Write(ch.codewordValues[i], static_cast<unsigned>(ch.codewordLengths[i]));
}

void WritePairElement(codecs::BitWriter& w, const EncoderChannel& first, const EncoderChannel& second)
{
    w.Write(static_cast<uint32_t>(first.elementTag), 4);
    w.Write(static_cast<uint32_t>(first.commonWindow), 1);
    if (first.commonWindow) {
        WriteIcsInfo(w, first);
        w.Write(static_cast<uint32_t>(first.msMaskPresent), 2);
        // Flags follow only for mask value 1. They are read in group order, so LayoutBands must
        // have expanded msUsed before.
        if (first.msMaskPresent == 1)
            for (int b = 0; b < first.groupCount * first.maxSfb; ++b)
                w.Write(static_cast<uint32_t>(first.msUsed[b] ? 1 : 0), 1);
    }
    WriteIndividualStream(w, first, first.commonWindow != 0);
    WriteIndividualStream(w, second, first.commonWindow != 0);
}

}  // namespace

int IcsInfoBits(const EncoderChannel& ch) { return ch.windowSequence == kEightShort ? 15 : 11; }

// Must be called for the first channel of a pair before the second, because it stores the second's
// share and common window flag. The shared bits are halved, with the odd bit going to the first: a
// common long window with 48 mask flags has 10 + 11 + 48 = 69 bits, split 35 and 34. Each channel
// adds 8 bits of global gain and 3 presence flags.
int ChannelHeaderBits(EncoderChannel* channels, int index)
{
    EncoderChannel& ch = channels[index];
    switch (ch.elementKind) {
    case kPairFirst: {
        EncoderChannel& second = channels[ch.partner];
        int b = 8;
        if (ch.commonWindow)
            b = 10 + IcsInfoBits(ch) + (ch.msMaskPresent == 1 ? ch.groupCount * ch.maxSfb : 0);
        second.sideShare = b / 2;
        second.commonWindow = ch.commonWindow;
        return (b + 1) / 2 + 8 + (ch.commonWindow ? 0 : IcsInfoBits(ch)) + 3;
    }
    case kPairSecond:
        return ch.sideShare + 8 + (ch.commonWindow ? 0 : IcsInfoBits(ch)) + 3;
    default:
        return 15 + IcsInfoBits(ch) + 3;
    }
}

// Group lengths 1, 2, 2, 3 give the bits 0101011. Window 0 has no bit because no window precedes
// it.
void WriteScaleFactorGrouping(codecs::BitWriter& w, const EncoderChannel& ch)
{
    // Bit for window k (1..7): 1 when window k is in the same group as window k - 1.
    int window = 0;
    uint32_t bits = 0;
    for (int g = 0; g < ch.groupCount; ++g) {
        for (int k = 0; k < ch.groupLengths[g]; ++k, ++window) {
            if (window == 0)
                continue;
            bits = (bits << 1) | (k > 0 ? 1u : 0u);
        }
    }
    w.Write(bits, 7);
}

void WriteSectionData(codecs::BitWriter& w, const EncoderChannel& ch)
{
    const bool isShort = ch.windowSequence == kEightShort;
    const unsigned lengthBits = isShort ? 3 : 5;
    const int escape = isShort ? 7 : 31;
    ForEachSection(ch, [&](int book, int run) {
        w.Write(static_cast<uint32_t>(book), 4);
        // A length equal to the escape value tells the reader to go on adding, so a run of exactly
        // 31 in a long block is written as 31 and then 0.
        for (; run >= escape; run -= escape)
            w.Write(static_cast<uint32_t>(escape), lengthBits);
        w.Write(static_cast<uint32_t>(run), lengthBits);
    });
}

// Writes at least fillBits and returns the 0 to 6 bits left of the 6 added at the start. An
// element has at least 7 bits, so adding 6 rounds the request up; zero fill bits write nothing.
int WriteFillElements(codecs::BitWriter& w, int fillBits)
{
    int n = fillBits + 6;
    while (n > 6) {
        w.Write(kIdFil, 3);
        int count = (n - 7) / 8;
        if (count > 14) {
            w.Write(15, 4);
            count = std::min(count, 270);
            w.Write(static_cast<uint32_t>(count - 15), 8);
            // The escape byte counts as one of the count bytes, so one payload byte fewer follows
            // and the element still takes 7 + 8 * count bits. For 150 fill bits, count is 18: 151
            // bits are written and 5 are left.
            for (int i = 0; i < count - 1; ++i)
                w.Write(0, 8);
        } else {
            w.Write(static_cast<uint32_t>(count), 4);
            for (int i = 0; i < count; ++i)
                w.Write(0, 8);
        }
        n -= 7 + 8 * count;
    }
    return n;
}

// Returns the frame length including the header, or 0 if the buffer is too small.
size_t WriteFrame(uint8_t* buffer, size_t capacity, int fillBits, EncoderChannel* channels, int channelCount,
                  const EncoderConfig& config, BitAllocation& allocation)
{
    if (capacity < kAdtsHeaderBytes)
        return 0;
    codecs::BitWriter w(buffer + kAdtsHeaderBytes, capacity - kAdtsHeaderBytes);
    for (int i = 0; i < channelCount; ++i) {
        EncoderChannel& ch = channels[i];
        switch (ch.elementKind) {
        case kSingleChannel:
        case kLowFrequency:
            w.Write(ch.elementKind == kSingleChannel ? kIdSce : kIdLfe, 3);
            w.Write(static_cast<uint32_t>(ch.elementTag), 4);
            WriteIndividualStream(w, ch, false);
            break;
        case kPairFirst:
            w.Write(kIdCpe, 3);
            WritePairElement(w, ch, channels[ch.partner]);
            break;
        // The second channel of a pair was already written together with its first.
        default:
            break;
        }
    }
    const int left = WriteFillElements(w, fillBits);
    w.Write(kIdEnd, 3);
    const uint64_t before = w.Position();
    w.ByteAlign();
    const int alignment = static_cast<int>(w.Position() - before);
    // Must come before the header, whose fullness field reports the corrected fill.
    AccountAlignment(allocation, left, alignment);
    if (w.Overflow())
        return 0;

    const size_t length = w.BytesUsed() + kAdtsHeaderBytes;
    // Fullness is given in units of 32 bits per channel: a fill of 9188 in stereo gives 143.
    const int fullness = std::max(allocation.fill, 0) / config.channels / 32;
    codecs::BitWriter h(buffer, kAdtsHeaderBytes);
    h.Write(0xFFF, 12);
    h.Write(1, 1);  // MPEG-2
    h.Write(0, 2);
    h.Write(config.crcOn ? 0 : 1, 1);
    h.Write(1, 2);  // Low Complexity
    h.Write(static_cast<uint32_t>(config.samplingIndex), 4);
    h.Write(0, 1);
    h.Write(static_cast<uint32_t>(config.channels), 3);
    h.Write(0, 4);
    h.Write(static_cast<uint32_t>(length), 13);
    h.Write(static_cast<uint32_t>(std::min(fullness, 0x7FF)), 11);
    h.Write(0, 2);
    return length;
}

}  // namespace aacenc
