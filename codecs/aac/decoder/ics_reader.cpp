#include "codecs/aac/decoder/ics_reader.h"

#include <algorithm>
#include <cstring>

#include "codecs/aac/decoder/noise_substitution.h"

namespace codecs::aac {

namespace {

constexpr int kZeroBook = 0;
constexpr int kReservedBook = 12;
constexpr int kMaxEscapePrefix = 8;  // an escape word has at most 4 + 8 = 12 bits, values up to 8191

bool IsIntensity(int book) { return book == kIntensityBook || book == kIntensityBook2; }

// The first noise energy of a channel: a 9-bit field holding the difference + 256.
constexpr unsigned kNoiseStartBits = 9;
constexpr int kNoiseStartOffset = 256;

// A noise energy keeps to the range of the scale-factor gains (2^-25 to 2^38.75); the running
// value goes on unclamped, so later differences stay relative to what was coded.
int ClampNoiseEnergy(int energy) { return std::clamp(energy, kMinNoiseEnergy, kMaxNoiseEnergy); }

// section_data: one codebook per band of every group; bands from max_sfb up are book 0.
bool ReadSectionData(BitReader& reader, ChannelSlot* slot)
{
    const WindowInfo& info = slot->info;
    const bool isShort = info.windowSequence == kEightShortSequence;
    const unsigned lengthBits = isShort ? 3 : 5;
    const uint32_t escape = (1u << lengthBits) - 1;
    for (int g = 0; g < info.numGroups; ++g) {
        int band = 0;
        int sections = 0;
        while (band < info.maxSfb) {
            // Every section covers at least one band, so more sections than bands is corrupt.
            if (++sections > info.maxSfb)
                return false;
            const int book = static_cast<int>(reader.Read(4));
            if (book == kReservedBook)
                return false;
            int length = 0;
            uint32_t piece;
            do {
                piece = reader.Read(lengthBits);
                length += static_cast<int>(piece);
                if (reader.Overrun() || band + length > info.maxSfb)
                    return false;
            } while (piece == escape);
            if (length == 0)
                return false;
            std::memset(&slot->bandBook[g][band], book, static_cast<size_t>(length));
            band += length;
        }
        std::memset(&slot->bandBook[g][band], kZeroBook, static_cast<size_t>(kMaxBandsPerWindow - band));
    }
    return true;
}

// scale_factor_data: gains start at global_gain, intensity positions at 0, noise energies at
// global_gain - 90; each is coded as a difference + 60 with the scale-factor codebook, except the
// first noise energy, which is a 9-bit difference + 256.
bool ReadScalefactors(BitReader& reader, const DecodingTables& tables, ChannelSlot* slot)
{
    const WindowInfo& info = slot->info;
    int gain = slot->globalGain;
    int position = 0;
    int noiseEnergy = slot->globalGain - kNoiseEnergyOffset;
    bool firstNoiseBand = true;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            const int book = slot->bandBook[g][b];
            if (book == kZeroBook) {
                slot->scalefactor[g][b] = 0;
                continue;
            }
            if (book == kNoiseBook && firstNoiseBand) {
                firstNoiseBand = false;
                noiseEnergy += static_cast<int>(reader.Read(kNoiseStartBits)) - kNoiseStartOffset;
                slot->scalefactor[g][b] = static_cast<int16_t>(ClampNoiseEnergy(noiseEnergy));
                continue;
            }
            const int index = tables.scalefactor.Decode(reader);
            if (index < 0)
                return false;
            const int difference = index - kScalefactorDifferenceOffset;
            if (IsIntensity(book)) {
                position += difference;
                slot->scalefactor[g][b] = static_cast<int16_t>(position);
            } else if (book == kNoiseBook) {
                noiseEnergy += difference;
                slot->scalefactor[g][b] = static_cast<int16_t>(ClampNoiseEnergy(noiseEnergy));
            } else {
                gain += difference;
                if (gain < 0 || gain >= kScalefactorCount)
                    return false;
                slot->scalefactor[g][b] = static_cast<int16_t>(gain);
            }
        }
    }
    return !reader.Overrun();
}

bool ReadPulseData(BitReader& reader, ChannelSlot* slot)
{
    PulseData& p = slot->pulse;
    p.count = static_cast<int>(reader.Read(2)) + 1;
    p.startBand = static_cast<int>(reader.Read(6));
    if (p.startBand >= slot->info.bands.count)
        return false;
    int position = slot->info.bands.offsets[p.startBand];
    for (int i = 0; i < p.count; ++i) {
        p.offset[i] = static_cast<uint8_t>(reader.Read(5));
        p.amplitude[i] = static_cast<uint8_t>(reader.Read(4));
        position += p.offset[i];
        if (position >= kFrameLength)
            return false;
    }
    return true;
}

void ReadTnsData(BitReader& reader, ChannelSlot* slot)
{
    const bool isShort = slot->info.windowSequence == kEightShortSequence;
    const unsigned filterBits = isShort ? 1 : 2;
    const unsigned lengthBits = isShort ? 4 : 6;
    const unsigned orderBits = isShort ? 3 : 5;
    for (int w = 0; w < slot->info.numWindows; ++w) {
        TnsWindow& tw = slot->tns[w];
        tw.filterCount = static_cast<int>(reader.Read(filterBits));
        if (tw.filterCount == 0)
            continue;
        tw.coefResolution = static_cast<int>(reader.Read(1)) + 3;
        for (int f = 0; f < tw.filterCount; ++f) {
            TnsFilter& filter = tw.filters[f];
            filter.length = static_cast<int>(reader.Read(lengthBits));
            filter.order = static_cast<int>(reader.Read(orderBits));
            if (filter.order == 0)
                continue;
            filter.downward = reader.ReadBit();
            const unsigned bits = static_cast<unsigned>(tw.coefResolution) - reader.Read(1);
            for (int i = 0; i < filter.order; ++i) {
                const uint32_t raw = reader.Read(bits);
                // Sign-extend the two's-complement field.
                filter.coef[i] = static_cast<int8_t>(static_cast<int32_t>(raw << (32 - bits)) >> (32 - bits));
            }
        }
    }
}

// escape_sequence: N one-bits, a zero, then an (N + 4)-bit word; the value is 2^(N+4) + word.
int ReadEscape(BitReader& reader)
{
    int prefix = 0;
    while (reader.ReadBit()) {
        if (++prefix > kMaxEscapePrefix)
            return -1;
    }
    const unsigned bits = static_cast<unsigned>(prefix) + 4;
    return (1 << bits) + static_cast<int>(reader.Read(bits));
}

// spectral_data, written de-interleaved: window w's line k goes to quantized[w * 128 + k].
bool ReadSpectralData(BitReader& reader, const DecodingTables& tables, ChannelSlot* slot)
{
    int32_t* q = slot->quantized;
    std::memset(q, 0, sizeof(slot->quantized));
    return ForEachBandWindow(slot->info, [&](int g, int b, int lo, int hi) {
        const int book = slot->bandBook[g][b];
        if (book == kZeroBook || IsIntensity(book) || book == kNoiseBook)
            return true;
        const SpectralCodebook& cb = SpectralBook(book);
        const HuffmanDecodeTable& table = tables.spectral[book];
        const int dimension = cb.dimension;
        for (int k = lo; k < hi; k += dimension) {
            // One look at the next 32 bits serves the codeword (16 bits at most) and the sign bits
            // that follow it (one per nonzero value, four at most).
            const uint32_t bits = reader.Peek(32);
            unsigned length = 0;
            const int index = table.Decode(bits, &length);
            if (index < 0)
                return false;
            const int8_t* tuple = tables.tuples[book][index];
            if (cb.isSigned) {
                reader.Skip(length);
                for (int d = 0; d < dimension; ++d)
                    q[k + d] = tuple[d];
                continue;
            }
            uint32_t signs = bits << length;
            for (int d = 0; d < dimension; ++d) {
                const int v = tuple[d];
                const int present = v != 0;
                const int negative = present & static_cast<int>(signs >> 31);
                signs <<= present;
                length += static_cast<unsigned>(present);
                q[k + d] = (v ^ -negative) + negative;
            }
            reader.Skip(length);
            if (book != kEscapeBook)
                continue;
            for (int d = 0; d < 2; ++d) {
                const int v = q[k + d];
                if (v != kEscapeValue && v != -kEscapeValue)
                    continue;
                const int magnitude = ReadEscape(reader);
                if (magnitude < 0)
                    return false;
                q[k + d] = v < 0 ? -magnitude : magnitude;
            }
        }
        return !reader.Overrun();
    });
}

// Pulses add to the magnitudes of single quantised lines of a long window.
void ApplyPulses(ChannelSlot* slot)
{
    const PulseData& p = slot->pulse;
    int k = slot->info.bands.offsets[p.startBand];
    for (int i = 0; i < p.count; ++i) {
        k += p.offset[i];
        int32_t& v = slot->quantized[k];
        v = v > 0 ? v + p.amplitude[i] : v - p.amplitude[i];
    }
}

// Inverse quantisation and scaling: sign(q) |q|^(4/3) 2^(0.25 (sf - 100)) per band; bands of
// scale factor 0 (book 0 bands among them) stay zero, intensity and noise bands are filled later.
bool DequantizeAndScale(const DecodingTables& tables, ChannelSlot* slot)
{
    return ForEachBandWindow(slot->info, [&](int g, int b, int lo, int hi) {
        const int book = slot->bandBook[g][b];
        const int sf = slot->scalefactor[g][b];
        if (book == kZeroBook || IsIntensity(book) || book == kNoiseBook || sf == 0)
            return true;
        const float gain = tables.gain[sf];
        for (int k = lo; k < hi; ++k) {
            const int32_t v = slot->quantized[k];
            const int32_t m = v < 0 ? -v : v;
            if (m > kMaxQuantizedValue)
                return false;  // only a pulse can push a line past the table
            // The sign goes on by its bit: a branch on it would miss half the time.
            const float x = tables.power43[m] * gain;
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            bits ^= static_cast<uint32_t>(v) & 0x80000000u;
            std::memcpy(&slot->coef[k], &bits, sizeof bits);
        }
        return true;
    });
}

}  // namespace

bool ReadWindowInfo(BitReader& reader, int samplingIndex, WindowInfo* info)
{
    reader.Skip(1);  // ics_reserved_bit
    info->windowSequence = static_cast<uint8_t>(reader.Read(2));
    info->windowShape = static_cast<uint8_t>(reader.Read(1));
    info->predictorDataPresent = false;
    if (info->windowSequence == kEightShortSequence) {
        info->maxSfb = static_cast<int>(reader.Read(4));
        const uint32_t grouping = reader.Read(7);
        info->numWindows = kMaxWindows;
        info->numGroups = 1;
        info->groupLength[0] = 1;
        for (int w = 1; w < kMaxWindows; ++w) {
            // A set bit joins window w to the group of window w - 1.
            if (grouping & (1u << (7 - w))) {
                ++info->groupLength[info->numGroups - 1];
            } else {
                info->groupLength[info->numGroups] = 1;
                ++info->numGroups;
            }
        }
        info->bands = ShortBands(samplingIndex);
        info->windowLength = kShortLength;
    } else {
        info->maxSfb = static_cast<int>(reader.Read(6));
        info->numWindows = 1;
        info->numGroups = 1;
        info->groupLength[0] = 1;
        info->bands = LongBands(samplingIndex);
        info->windowLength = kFrameLength;
        info->predictorDataPresent = reader.ReadBit();
        if (info->predictorDataPresent) {
            // Main-profile prediction is parsed and not applied.
            if (reader.ReadBit())
                reader.Skip(5);  // predictor_reset_group_number
            const int limit = std::min(info->maxSfb, PredictorMaxBands(samplingIndex));
            reader.Skip(static_cast<uint64_t>(limit));
        }
    }
    return info->bands.offsets != nullptr && info->maxSfb <= info->bands.count && !reader.Overrun();
}

bool ReadMsMask(BitReader& reader, ChannelSlot* left, int* msMaskPresent)
{
    const WindowInfo& info = left->info;
    *msMaskPresent = static_cast<int>(reader.Read(2));
    std::memset(left->msUsed, 0, sizeof(left->msUsed));
    if (*msMaskPresent == 3)
        return false;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            if (*msMaskPresent == 1)
                left->msUsed[g][b] = static_cast<uint8_t>(reader.Read(1));
            else if (*msMaskPresent == 2)
                left->msUsed[g][b] = 1;
        }
    }
    return !reader.Overrun();
}

IcsResult ReadIndividualChannelStream(BitReader& reader, const DecodingTables& tables, int samplingIndex,
                                      bool commonWindow, ChannelSlot* slot)
{
    std::memset(slot->coef, 0, sizeof(slot->coef));
    slot->globalGain = static_cast<int>(reader.Read(8));
    if (!commonWindow && !ReadWindowInfo(reader, samplingIndex, &slot->info))
        return IcsResult::kFailed;
    if (!ReadSectionData(reader, slot) || !ReadScalefactors(reader, tables, slot))
        return IcsResult::kFailed;

    const bool isShort = slot->info.windowSequence == kEightShortSequence;
    slot->pulsePresent = reader.ReadBit();
    if (slot->pulsePresent) {
        if (isShort)
            return IcsResult::kPulseInShortWindow;
        if (!ReadPulseData(reader, slot))
            return IcsResult::kFailed;
    }
    slot->tnsPresent = reader.ReadBit();
    if (slot->tnsPresent) {
        ReadTnsData(reader, slot);
    } else {
        for (TnsWindow& tw : slot->tns)
            tw.filterCount = 0;
    }
    // Gain control belongs to the scalable-sampling-rate profile, whose data this decoder cannot
    // read; going on would misread everything after it.
    if (reader.ReadBit())
        return IcsResult::kFailed;
    if (reader.Overrun())
        return IcsResult::kFailed;

    if (!ReadSpectralData(reader, tables, slot))
        return IcsResult::kFailed;
    if (slot->pulsePresent)
        ApplyPulses(slot);
    return DequantizeAndScale(tables, slot) ? IcsResult::kOk : IcsResult::kFailed;
}

}  // namespace codecs::aac
