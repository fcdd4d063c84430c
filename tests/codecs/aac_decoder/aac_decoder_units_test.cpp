// The decoder's stages on hand-made bitstreams and channel records: escape values, scale-factor
// range, section bounds, pulse data placement, side elements, joint stereo, TNS limits and the
// PCM conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "codecs/aac/common/huffman_codebooks.h"
#include "codecs/aac/common/mdct.h"
#include "codecs/aac/common/windows.h"
#include "codecs/aac/decoder/aac_decoder.h"
#include "codecs/aac/decoder/filter_bank.h"
#include "codecs/aac/decoder/ics_reader.h"
#include "codecs/aac/decoder/joint_stereo.h"
#include "codecs/aac/decoder/noise_substitution.h"
#include "codecs/aac/decoder/pcm_conversion.h"
#include "codecs/aac/decoder/temporal_noise_shaping.h"
#include "codecs/common/bit_writer.h"

namespace codecs::aac {
namespace {

// Checks the AAC decoder's stages one at a time against numbers worked out by hand. Bits writes
// syntax fields in call order, so each chain has to follow the stream's syntax exactly: one wrong
// width shifts every field after it. ReadIcs parses a single channel stream into a ChannelSlot,
// while the frame-loop tests wrap such streams in elements and pass whole frames to AacDecoder.
// PairFixture and the TNS order test fill ChannelSlot records directly, without the parser. The
// filter bank test at the end plays the encoder, windowing and transforming a signal that
// synthesis must give back.
constexpr int k44100 = 4;  // sampling-frequency index

// Writes syntax elements MSB first into a growing buffer.
class Bits {
public:
    // The writer is handed the buffer's address and size once, so the vector gets its full 4096
    // bytes here and must not be resized afterwards.
    Bits() : buffer_(4096), writer_(buffer_.data(), buffer_.size()) {}
    Bits& Put(uint32_t value, unsigned n)
    {
        writer_.Write(value, n);
        return *this;
    }
    // Writes the codeword alone. Sign bits of an unsigned book and escape words are separate
    // fields that the caller must add, in stream order.
    Bits& Spectral(int book, int index) { return Put(SpectralBook(book).codes[index], SpectralBook(book).lengths[index]); }
    // The code tables start at the most negative difference, so the offset turns a signed
    // difference into an index. There is no range check: the caller must stay within the table.
    Bits& Scalefactor(int difference)
    {
        const int i = difference + kScalefactorDifferenceOffset;
        return Put(kScalefactorCodes[i], kScalefactorLengths[i]);
    }
    // ics_info of a long window with max_sfb bands and no prediction.
    Bits& LongInfo(int maxSfb) { return Put(0, 1).Put(kOnlyLongSequence, 2).Put(0, 1).Put(uint32_t(maxSfb), 6).Put(0, 1); }
    // pulse_data_present, tns_data_present, gain_control_data_present all 0.
    Bits& NoTools() { return Put(0, 3); }
    // Pads to a byte boundary and copies what has been written so far. The padding stays in the
    // stream, so a call in the middle of a frame, with its result dropped, serves as the syntax's
    // byte alignment.
    std::vector<uint8_t> Bytes()
    {
        writer_.ByteAlign();
        return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + static_cast<long>(writer_.BytesUsed()));
    }

private:
    // Must stay declared before writer_: members are initialised in declaration order, and the
    // writer's constructor takes this buffer's address.
    std::vector<uint8_t> buffer_;
    BitWriter writer_;
};

// Parses one channel stream at 44.1 kHz. The streams given to it carry their own ics_info right
// after the 8-bit global gain. The bytes are taken by value so that they outlive the reader.
IcsResult ReadIcs(std::vector<uint8_t> bytes, ChannelSlot* slot)
{
    BitReader reader(bytes.data(), bytes.size());
    return ReadIndividualChannelStream(reader, SharedDecodingTables(), k44100, false, slot);
}

TEST(AacIcsReader, EscapeOf8191DecodesToItsPowerAndLongerPrefixesFail)
{
    // The prefix length sets the width of the word after it: 8 ones announce 12 bits, 9 ones would
    // announce 13.
    for (int prefix : {8, 9}) {
        SCOPED_TRACE(prefix);
        Bits b;
        // Global gain 100 with a difference of 0 gives a scale factor of 100, which is a gain of
        // 1, so the expected coefficient is the bare 4/3 power.
        b.Put(100, 8).LongInfo(1).Put(kEscapeBook, 4).Put(1, 5).Scalefactor(0).NoTools();
        // Band 0 holds 4 lines: (escape, 0) then (0, 0); the escape is positive.
        b.Spectral(kEscapeBook, 16 * 17).Put(0, 1);
        // The ones, a terminating zero, then the word. For prefix 8 the value is 2^12 + 4095 =
        // 8191. For prefix 9 the same 12 bits follow, but the reader has to refuse at the prefix
        // already.
        b.Put((1u << prefix) - 1, static_cast<unsigned>(prefix)).Put(0, 1).Put(4095, 12);
        b.Spectral(kEscapeBook, 0);
        auto slot = std::make_unique<ChannelSlot>();
        const IcsResult result = ReadIcs(b.Bytes(), slot.get());
        if (prefix == 8) {
            ASSERT_EQ(result, IcsResult::kOk);
            EXPECT_FLOAT_EQ(slot->coef[0], static_cast<float>(std::pow(8191.0, 4.0 / 3.0)));
            EXPECT_EQ(slot->coef[1], 0.0f);
        } else {
            // 9 ones would announce a 13-bit word: beyond the standard's largest value.
            EXPECT_EQ(result, IcsResult::kFailed);
        }
    }
}

// The first scale factor is the global gain plus its difference, so a gain of 255 puts difference
// 0 on the upper limit and difference 1 just past it.
TEST(AacIcsReader, ScalefactorMayReach255ButNot256)
{
    for (int difference : {0, 1}) {
        Bits b;
        // Index 40 in book 1 is 27 + 9 + 3 + 1, the quadruple of four zeros, so the spectrum
        // itself is valid and only the scale factor can decide the result.
        b.Put(255, 8).LongInfo(1).Put(1, 4).Put(1, 5).Scalefactor(difference).NoTools().Spectral(1, 40);
        auto slot = std::make_unique<ChannelSlot>();
        EXPECT_EQ(ReadIcs(b.Bytes(), slot.get()), difference == 0 ? IcsResult::kOk : IcsResult::kFailed) << difference;
    }
}

TEST(AacIcsReader, MalformedSideInformationFails)
{
    // Each writer stops at or soon after the field that must be refused. The last case is the
    // control: the same header with nothing wrong parses. In the noise case 28 bits are written
    // and padded to 32, which leaves 4 bits for a 9-bit energy field.
    const struct {
        const char* what;
        void (*write)(Bits& b);
        IcsResult expected;
    } cases[] = {
        {"section past max_sfb", [](Bits& b) { b.Put(100, 8).LongInfo(2).Put(1, 4).Put(3, 5); }, IcsResult::kFailed},
        {"section of length 0", [](Bits& b) { b.Put(100, 8).LongInfo(2).Put(1, 4).Put(0, 5); }, IcsResult::kFailed},
        {"reserved codebook 12", [](Bits& b) { b.Put(100, 8).LongInfo(1).Put(12, 4).Put(1, 5); }, IcsResult::kFailed},
        {"noise energy field cut off", [](Bits& b) { b.Put(100, 8).LongInfo(1).Put(kNoiseBook, 4).Put(1, 5); },
         IcsResult::kFailed},
        {"max_sfb above the band count", [](Bits& b) { b.Put(100, 8).LongInfo(50); }, IcsResult::kFailed},
        {"short max_sfb above the band count",
         [](Bits& b) { b.Put(100, 8).Put(0, 1).Put(kEightShortSequence, 2).Put(0, 1).Put(15, 4).Put(0, 7); },
         IcsResult::kFailed},
        {"pulse data in eight short windows",
         [](Bits& b) { b.Put(100, 8).Put(0, 1).Put(kEightShortSequence, 2).Put(0, 1).Put(0, 4).Put(0, 7).Put(1, 1); },
         IcsResult::kPulseInShortWindow},
        {"pulse start band past the bands",
         [](Bits& b) { b.Put(100, 8).LongInfo(0).Put(1, 1).Put(0, 2).Put(49, 6).Put(0, 5).Put(1, 4); }, IcsResult::kFailed},
        {"pulse past line 1023",
         [](Bits& b) {
             b.Put(100, 8).LongInfo(0).Put(1, 1).Put(3, 2).Put(48, 6);
             for (int i = 0; i < 4; ++i)
                 b.Put(31, 5).Put(1, 4);
         },
         IcsResult::kFailed},
        {"gain control data", [](Bits& b) { b.Put(100, 8).LongInfo(0).Put(0, 2).Put(1, 1); }, IcsResult::kFailed},
        {"nothing but a long window of zeros", [](Bits& b) { b.Put(100, 8).LongInfo(0).NoTools(); }, IcsResult::kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bits b;
        c.write(b);
        auto slot = std::make_unique<ChannelSlot>();
        EXPECT_EQ(ReadIcs(b.Bytes(), slot.get()), c.expected);
    }
}

TEST(AacIcsReader, PulseAddsToTheQuantisedMagnitude)
{
    // Band 0 (lines 0-3) coded in book 1 as (1, -1, 0, 0); pulses at lines 0 (+2), 1 (+3), 2 (+1).
    Bits b;
    // The fields up to the scale factor. Gain 100 keeps the scaling at 1, so the results are plain
    // 4/3 powers.
    b.Put(100, 8).LongInfo(1).Put(1, 4).Put(1, 5).Scalefactor(0);
    b.Put(1, 1).Put(2, 2).Put(0, 6).Put(0, 5).Put(2, 4).Put(1, 5).Put(3, 4).Put(1, 5).Put(1, 4);
    // TNS and gain control absent. NoTools() would not do here, because it also writes the pulse
    // flag as 0.
    b.Put(0, 2);
    // Book 1 stores each value plus 1 as a base-3 digit: (1, -1, 0, 0) becomes 2, 0, 1, 1, index
    // 58. The book is signed, so no sign bits follow. With the pulses the magnitudes become 1 + 2
    // = 3, 1 + 3 = 4 and 0 + 1 = 1.
    b.Spectral(1, 2 * 27 + 0 * 9 + 1 * 3 + 1);
    auto slot = std::make_unique<ChannelSlot>();
    ASSERT_EQ(ReadIcs(b.Bytes(), slot.get()), IcsResult::kOk);
    auto p43 = [](double q) { return static_cast<float>(std::pow(q, 4.0 / 3.0)); };
    EXPECT_FLOAT_EQ(slot->coef[0], p43(3));
    EXPECT_FLOAT_EQ(slot->coef[1], -p43(4));
    // A zero line takes the pulse as negative.
    EXPECT_FLOAT_EQ(slot->coef[2], -p43(1));
}

// A mono frame: an optional side element, then a single channel element of silence, then END.
std::vector<uint8_t> MonoFrame(void (*side)(Bits& b))
{
    Bits b;
    side(b);
    // Element id 0 and tag 0, then a channel stream with max_sfb 0: no bands means no section,
    // scale-factor or spectral bits.
    b.Put(0, 3).Put(0, 4).Put(100, 8).LongInfo(0).NoTools();
    // Id 7 ends the frame. If a side element were skipped by the wrong number of bits, the ids
    // read after it would no longer line up.
    b.Put(7, 3);
    return b.Bytes();
}

TEST(AacFrameLoop, SideElementsAreSkipped)
{
    const struct {
        const char* what;
        void (*side)(Bits& b);
    } cases[] = {
        {"nothing", [](Bits&) {}},
        {"data stream element of 300 bytes",
         [](Bits& b) {
             // Id 4, tag 0, align flag set, then a count of 255, which calls for a second byte:
             // 255 + 45 = 300. These fields fill 24 bits, so the alignment adds no padding.
             b.Put(4, 3).Put(0, 4).Put(1, 1).Put(255, 8).Put(45, 8).Bytes();
             for (int i = 0; i < 300; ++i)
                 b.Put(0xA5, 8);
         }},
        {"data stream element of 510 bytes",
         [](Bits& b) {
             // The largest length the two count bytes can express, 255 + 255 = 510. A second byte
             // of 255 does not call for a third.
             b.Put(4, 3).Put(0, 4).Put(1, 1).Put(255, 8).Put(255, 8).Bytes();
             for (int i = 0; i < 510; ++i)
                 b.Put(0x5A, 8);
         }},
        {"fill element of 20 bytes",
         [](Bits& b) {
             // A 4-bit count of 15 is extended by the next byte, less one: 15 + 6 - 1 = 20 bytes
             // of payload.
             b.Put(6, 3).Put(15, 4).Put(6, 8);
             for (int i = 0; i < 20; ++i)
                 b.Put(0xFF, 8);
         }},
        {"program configuration with a reserved sampling index",
         [](Bits& b) {
             // Id 5 and tag 0, profile 1, sampling index 13, then the element counts: one front
             // element and none of the other kinds.
             b.Put(5, 3).Put(0, 4).Put(1, 2).Put(13, 4).Put(1, 4).Put(0, 4).Put(0, 4).Put(0, 2).Put(0, 3).Put(0, 4);
             // Three mixdown flags at 0, the front element as a single channel with tag 0, and the
             // alignment that comes before the comment length.
             b.Put(0, 3).Put(0, 1).Put(0, 4).Bytes();
             b.Put(0, 8);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AacDecoder d;
        ASSERT_EQ(d.Init(44100, 16, 1), 1);
        const std::vector<uint8_t> frame = MonoFrame(c.side);
        // Filled with 0xEE so that untouched bytes show. A mono frame is 1024 samples of 2 bytes,
        // so byte 2047 must be overwritten and byte 2048 must not.
        std::vector<uint8_t> pcm(4096, 0xEE);
        uint32_t n = 0;
        ASSERT_TRUE(d.DecodeFrame(frame.data(), uint32_t(frame.size()), pcm.data(), 4096, &n)) << d.ErrorCode();
        EXPECT_EQ(n, 2048u);
        EXPECT_EQ(pcm[0], 0);
        EXPECT_EQ(pcm[2047], 0);
        EXPECT_EQ(pcm[2048], 0xEE);
    }
}

TEST(AacFrameLoop, ThreePairsFailAtTheThirdWithTooManyChannels)
{
    Bits b;
    // Each pair has its common-window flag at 0, so both channels bring their own ics_info. Every
    // pair is valid in itself, and only the total of 6 channels can cause the refusal.
    for (int tag = 0; tag < 3; ++tag)
        b.Put(1, 3).Put(uint32_t(tag), 4).Put(0, 1).Put(100, 8).LongInfo(0).NoTools().Put(100, 8).LongInfo(0).NoTools();
    b.Put(7, 3);
    const std::vector<uint8_t> frame = b.Bytes();
    AacDecoder d;
    ASSERT_EQ(d.Init(48000, 16, 2), 1);
    std::vector<uint8_t> pcm(4096);
    uint32_t n = 0;
    EXPECT_FALSE(d.DecodeFrame(frame.data(), uint32_t(frame.size()), pcm.data(), 4096, &n));
    EXPECT_EQ(d.ErrorCode(), kAacErrorTooManyChannels);
}

TEST(AacFrameLoop, LayoutsKeepTheirSlotsFromFrameToFrame)
{
    // The bytes column is what each call must report: 1024 samples times 2 bytes per output
    // channel. Centre and pair still yield 4096, for two channels, although three are coded. Two
    // single elements decode without error but deliver 0 bytes.
    const struct {
        const char* what;
        int elements[3];  // element ids, -1 for none
        uint32_t channels;
        uint32_t bytes;
    } cases[] = {
        {"single element", {0, -1, -1}, 1, 2048},
        {"pair", {1, -1, -1}, 2, 4096},
        {"centre and pair", {0, 1, -1}, 2, 4096},
        {"two single elements", {0, 0, -1}, 2, 0},
        {"pair and LFE", {1, 3, -1}, 2, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bits b;
        for (int id : c.elements) {
            if (id < 0)
                break;
            b.Put(uint32_t(id), 3).Put(0, 4);
            // Only a pair has the common-window flag and a second channel stream. Single and LFE
            // elements share one layout: id, tag, channel stream.
            if (id == 1)
                b.Put(0, 1).Put(100, 8).LongInfo(0).NoTools();
            b.Put(100, 8).LongInfo(0).NoTools();
        }
        b.Put(7, 3);
        const std::vector<uint8_t> frame = b.Bytes();
        AacDecoder d;
        ASSERT_EQ(d.Init(32000, 16, c.channels), 1);
        std::vector<uint8_t> pcm(4096);
        // The same frame goes in three times, because slots assigned in the first frame have to be
        // found again by the later ones instead of being counted as new channels.
        for (int i = 0; i < 3; ++i) {
            uint32_t n = 0;
            ASSERT_TRUE(d.DecodeFrame(frame.data(), uint32_t(frame.size()), pcm.data(), 4096, &n))
                << "frame " << i << " error " << d.ErrorCode();
            EXPECT_EQ(n, c.bytes);
        }
    }
}

// A frame with a program configuration of one front pair (tag 0), then a pair element.
std::vector<uint8_t> ConfiguredPairFrame(int pairTag, bool mixdown)
{
    Bits b;
    // Profile 1 and the decoder's own sampling index, then one front element and none of the other
    // kinds.
    b.Put(5, 3).Put(0, 4).Put(1, 2).Put(k44100, 4).Put(1, 4).Put(0, 4).Put(0, 4).Put(0, 2).Put(0, 3).Put(0, 4);
    // The mono mixdown flag. Its 4-bit element number is present only when the flag is set, so
    // writing it unconditionally would shift the rest of the configuration.
    b.Put(mixdown ? 1 : 0, 1);
    if (mixdown)
        b.Put(0, 4);
    // The stereo and matrix mixdown flags at 0, then the front element: marked as a pair, tag 0.
    // The comment length comes after the alignment.
    b.Put(0, 2).Put(1, 1).Put(0, 4).Bytes();
    b.Put(0, 8);
    b.Put(1, 3).Put(uint32_t(pairTag), 4).Put(0, 1).Put(100, 8).LongInfo(0).NoTools().Put(100, 8).LongInfo(0).NoTools();
    b.Put(7, 3);
    return b.Bytes();
}

TEST(AacFrameLoop, ProgramConfigPlacesItsElementsByTag)
{
    // The last case uses tag 1, which the second case shows to be refused once the configuration
    // counts. That it decodes proves the configuration was ignored.
    const struct {
        const char* what;
        int pairTag;
        bool mixdown;
        bool decodes;
    } cases[] = {
        {"pair named by the configuration", 0, false, true},
        {"pair the configuration does not name", 1, false, false},
        {"configuration with a mixdown is not taken over", 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AacDecoder d;
        ASSERT_EQ(d.Init(44100, 16, 2), 1);
        const std::vector<uint8_t> frame = ConfiguredPairFrame(c.pairTag, c.mixdown);
        std::vector<uint8_t> pcm(4096);
        uint32_t n = 0;
        EXPECT_EQ(d.DecodeFrame(frame.data(), uint32_t(frame.size()), pcm.data(), 4096, &n), c.decodes) << d.ErrorCode();
        // A refused frame must leave the byte count at 0, so that a caller does not play stale
        // samples.
        EXPECT_EQ(n, c.decodes ? 4096u : 0u);
    }
}

// A pair with a common window over the first `bands` long bands at 44.1 kHz.
struct PairFixture {
    std::unique_ptr<ChannelSlot> left = std::make_unique<ChannelSlot>();
    std::unique_ptr<ChannelSlot> right = std::make_unique<ChannelSlot>();
    explicit PairFixture(int bands)
    {
        for (ChannelSlot* s : {left.get(), right.get()}) {
            s->info.maxSfb = bands;
            s->info.bands = LongBands(k44100);
        }
        // A ramp against a constant keeps every line distinct. Sum and difference are 4 + k and 2
        // + k, small whole numbers that a float holds exactly, so tests may compare with ==.
        for (int k = 0; k < kFrameLength; ++k) {
            left->coef[k] = 3.0f + k;
            right->coef[k] = 1.0f;
        }
    }
};

TEST(AacJointStereo, FullMaskAppliesMsToEveryBand)
{
    PairFixture p(49);
    // The top two bits are 10, and no per-band flags follow: the mask has to be filled in by the
    // reader.
    std::vector<uint8_t> bits = {0x80};  // ms_mask_present = 2
    BitReader r(bits.data(), bits.size());
    int present = 0;
    ASSERT_TRUE(ReadMsMask(r, p.left.get(), &present));
    EXPECT_EQ(present, 2);
    ApplyMsStereo(p.left.get(), p.right.get());
    for (int k = 0; k < kFrameLength; ++k) {
        ASSERT_EQ(p.left->coef[k], 4.0f + k) << k;
        ASSERT_EQ(p.right->coef[k], 2.0f + k) << k;
    }
}

TEST(AacJointStereo, IntensityDirectionFollowsBookAndMsFlag)
{
    // Book and flag each contribute a sign and the two multiply, so a set flag reverses the
    // direction of either book.
    const struct {
        int book;
        uint8_t msUsed;
        float sign;
    } cases[] = {{kIntensityBook, 0, 1.0f}, {kIntensityBook2, 0, -1.0f}, {kIntensityBook, 1, -1.0f}, {kIntensityBook2, 1, 1.0f}};
    for (const auto& c : cases) {
        PairFixture p(2);
        p.right->bandBook[0][1] = static_cast<uint8_t>(c.book);
        p.right->scalefactor[0][1] = 8;  // 0.5^(8/4) = 0.25
        p.left->msUsed[0][1] = c.msUsed;
        MapMsMaskToIntensity(p.left.get(), p.right.get());
        ApplyMsStereo(p.left.get(), p.right.get());
        ApplyIntensityStereo(*p.left, p.right.get());
        // Band 1 covers lines 4..7; band 0 is untouched.
        for (int k = 4; k < 8; ++k)
            EXPECT_FLOAT_EQ(p.right->coef[k], c.sign * 0.25f * (3.0f + k)) << c.book << " " << int(c.msUsed);
        EXPECT_EQ(p.right->coef[0], 1.0f);
    }
}

// Sum of squares over lines lo to hi - 1, in double so that large noise energies do not lose
// precision.
double BandEnergy(const ChannelSlot& slot, int lo, int hi)
{
    double sum = 0.0;
    for (int k = lo; k < hi; ++k)
        sum += double(slot.coef[k]) * slot.coef[k];
    return sum;
}

TEST(AacNoiseSubstitution, NoiseBandsReadTheirEnergiesAndNoSpectralData)
{
    // Five noise bands: the first energy is global_gain - 90 plus the 9-bit field - 256, the
    // others follow by scale-factor differences; the fifth leaves the gain range and is clamped.
    Bits b;
    b.Put(100, 8).LongInfo(5).Put(kNoiseBook, 4).Put(5, 5);
    // The 9-bit field holds 262, so the first energy is 100 - 90 + 262 - 256 = 16. The differences
    // then give 20, 80, 140 and 200.
    b.Put(256 + 6, 9).Scalefactor(4).Scalefactor(60).Scalefactor(60).Scalefactor(60).NoTools();
    const std::vector<uint8_t> bytes = b.Bytes();
    BitReader reader(bytes.data(), bytes.size());
    auto slot = std::make_unique<ChannelSlot>();
    ASSERT_EQ(ReadIndividualChannelStream(reader, SharedDecodingTables(), k44100, false, slot.get()), IcsResult::kOk);
    // Rounded up to whole bytes, the position must equal the stream's length: only padding may be
    // left over.
    EXPECT_EQ((reader.Position() + 7) / 8, bytes.size()) << "noise bands carry no spectral data";
    const int expected[] = {16, 20, 80, 140, kMaxNoiseEnergy};  // 200 clamped
    for (int band = 0; band < 5; ++band)
        EXPECT_EQ(slot->scalefactor[0][band], expected[band]) << band;
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(slot->coef[k], 0.0f) << "noise is filled after reading";

    // A channel without a partner passes null, so its noise is not tied to another channel.
    NoiseGenerator noise;
    SubstituteNoise(slot.get(), nullptr, noise);
    // Bands 0-4 hold 4 lines each; a band's energy is 2^(energy / 2).
    for (int band = 0; band < 5; ++band) {
        // The tolerance is relative, because the energies run from 2^8 = 256 for the first band up
        // to 2^70 for the fourth and beyond for the clamped one.
        const double energy = std::exp2(expected[band] / 2.0);
        EXPECT_NEAR(BandEnergy(*slot, 4 * band, 4 * band + 4), energy, energy * 1e-5) << band;
    }
    EXPECT_EQ(slot->coef[20], 0.0f);
}

TEST(AacNoiseSubstitution, MsFlaggedNoiseInBothChannelsIsCorrelatedAndNotMsDecoded)
{
    // Band 0 noise in both channels with M/S: the right vector is the left one at its own energy.
    // Band 1 noise in both without M/S: independent vectors. Band 2 noise in the left only, M/S
    // flagged: neither M/S nor correlation.
    PairFixture p(3);
    for (ChannelSlot* s : {p.left.get(), p.right.get()})
        for (int band = 0; band < 3; ++band)
            s->bandBook[0][band] = kNoiseBook;
    // Any spectral book would do: the right channel's band 2 must count as coded data, which
    // leaves noise in the left channel only.
    p.right->bandBook[0][2] = 1;
    p.left->msUsed[0][0] = 1;
    p.left->msUsed[0][2] = 1;
    for (int band = 0; band < 3; ++band) {
        p.left->scalefactor[0][band] = 8;
        p.right->scalefactor[0][band] = 16;
    }
    NoiseGenerator noise;
    // The left channel comes first, since a correlated band in the right channel reuses the vector
    // already placed in the left.
    SubstituteNoise(p.left.get(), nullptr, noise);
    SubstituteNoise(p.right.get(), p.left.get(), noise);
    // Snapshots taken before ApplyMsStereo, which works in place, so that the last loop can show
    // it left every line alone.
    const std::vector<float> left(p.left->coef, p.left->coef + 12);
    const std::vector<float> right(p.right->coef, p.right->coef + 12);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(right[k], 4.0f * left[k]) << k;  // 2^((16 - 8) / 4)
    double dot = 0.0;
    for (int k = 4; k < 8; ++k)
        dot += double(left[k]) * right[k];
    // The normalised correlation is exactly 1 for a scaled copy. With only 4 lines, independent
    // vectors can still be fairly alike, so the bound excludes copies and no more.
    EXPECT_LT(std::abs(dot) / std::sqrt(BandEnergy(*p.left, 4, 8) * BandEnergy(*p.right, 4, 8)), 0.99)
        << "independent bands must not be copies";
    EXPECT_EQ(right[8], 1.0f) << "a spectral band of the right channel keeps its values";

    ApplyMsStereo(p.left.get(), p.right.get());
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(p.left->coef[k], left[k]) << k;
        EXPECT_EQ(p.right->coef[k], right[k]) << k;
    }
}

TEST(AacTns, LongFilterOrderIsLimitedTo12InLowComplexity)
{
    // Filters the same spectrum with a given order and returns all the lines, so that two orders
    // can be compared exactly.
    auto run = [](int order) {
        auto slot = std::make_unique<ChannelSlot>();
        slot->info.maxSfb = 40;
        slot->info.bands = LongBands(k44100);
        slot->tns[0].filterCount = 1;
        slot->tns[0].coefResolution = 4;
        TnsFilter& f = slot->tns[0].filters[0];
        f.length = 30;
        f.order = order;
        for (int i = 0; i < 15; ++i)
            f.coef[i] = static_cast<int8_t>((i % 5) - 2);
        for (int k = 0; k < kFrameLength; ++k)
            slot->coef[k] = static_cast<float>((k * 37) % 101 - 50);
        ApplyTemporalNoiseShaping(k44100, Profile::LowComplexity, slot.get());
        return std::vector<float>(slot->coef, slot->coef + kFrameLength);
    };
    const std::vector<float> order15 = run(15);
    // Order 15 equals order 12 only if the extra coefficients are dropped; two of them, at indices
    // 13 and 14, are not zero. The difference from order 11 shows that the twelfth, -1, still
    // takes effect.
    EXPECT_EQ(order15, run(12));
    EXPECT_NE(order15, run(11));
}

TEST(AacTns, StepUpRecursionMatchesTheDirectForm)
{
    // Two reflection coefficients k1, k2 give a = {1, k1 + k1 k2, k2}.
    const int8_t coef[2] = {3, -2};
    // One entry more than the order, for the leading 1.
    float lpc[3];
    TnsDecodeCoefficients(coef, 2, 4, lpc);
    // At 4-bit resolution, positive and negative indices have different step sizes, 7.5 and 8.5
    // per quarter turn. This gives k1 of about 0.588, k2 of about -0.361 and a middle coefficient
    // of about 0.375.
    const double iq = (8 - 0.5) / (std::numbers::pi / 2), iqm = (8 + 0.5) / (std::numbers::pi / 2);
    const double k1 = std::sin(3 / iq), k2 = std::sin(-2 / iqm);
    EXPECT_FLOAT_EQ(lpc[0], 1.0f);
    EXPECT_NEAR(lpc[1], k1 + k1 * k2, 1e-6);
    EXPECT_NEAR(lpc[2], k2, 1e-6);
}

TEST(AacPcm, RoundsHalfAwayFromZeroAndLimitsSymmetrically)
{
    // The lower limit is -32767, not -32768, and NaN becomes silence.
    const struct {
        float in;
        int16_t out;
    } cases[] = {{0.0f, 0},         {0.49f, 0},          {0.5f, 1},           {-0.49f, 0},
                 {-0.5f, -1},       {1.5f, 2},           {-1.5f, -2},         {32766.6f, 32767},
                 {40000.0f, 32767}, {-40000.0f, -32767}, {-32767.4f, -32767}, {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ToPcm16(c.in), c.out) << c.in;
    const float samples[2] = {-2.0f, 300.0f};
    uint8_t bytes[4];
    // Samples land back to back, low byte first: -2 is 0xFFFE and 300 is 0x012C.
    WritePcm16(samples, 2, bytes, 2);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x2C);
    EXPECT_EQ(bytes[3], 0x01);
}

}  // namespace
}  // namespace codecs::aac

namespace codecs::aac {
namespace {

// The analysis window of a frame, as an encoder applies it: the left half follows the previous
// frame's shape, the right half the current one.
std::vector<float> AnalysisWindow(int sequence, int previousShape, int shape)
{
    std::vector<float> w(2 * kFrameLength, 0.0f);
    const float* longRise = LongWindow(static_cast<WindowShape>(previousShape));
    const float* longFall = LongWindow(static_cast<WindowShape>(shape));
    const float* shortRise = ShortWindow(static_cast<WindowShape>(previousShape));
    const float* shortFall = ShortWindow(static_cast<WindowShape>(shape));
    for (int n = 0; n < kFrameLength; ++n) {
        // A stop window rises late, after a short block: 448 zeros, a 128-sample short slope, then
        // 448 ones.
        if (sequence == kLongStopSequence)
            w[n] = n < 448 ? 0.0f : n < 576 ? shortRise[n - 448] : 1.0f;
        else
            w[n] = longRise[n];
        // A start window mirrors that. Window tables hold the rising half only, so falls are read
        // backwards: sample 448 takes entry 127 and sample 575 takes entry 0.
        if (sequence == kLongStartSequence)
            w[kFrameLength + n] = n < 448 ? 1.0f : n < 576 ? shortFall[127 - (n - 448)] : 0.0f;
        else
            w[kFrameLength + n] = longFall[kFrameLength - 1 - n];
    }
    return w;
}

TEST(AacFilterBank, EverySequenceAndShapeChangeReconstructsTheSignal)
{
    // The order has to be a legal one: a start window leads into short blocks and a stop window
    // leads out of them. Otherwise neighbouring slopes would not match and aliasing would remain.
    const struct {
        int sequence;
        int shape;
    } frames[] = {{kOnlyLongSequence, 0}, {kLongStartSequence, 1}, {kEightShortSequence, 1}, {kEightShortSequence, 0},
                  {kLongStopSequence, 1}, {kOnlyLongSequence, 1},  {kLongStartSequence, 0}, {kEightShortSequence, 1},
                  {kLongStopSequence, 0}, {kOnlyLongSequence, 0},  {kOnlyLongSequence, 1}};
    const int count = static_cast<int>(std::size(frames));
    // The signal, with 1024 zeros in front: frame i analyses samples [(i - 1) * 1024, (i + 1) * 1024).
    std::vector<float> x(static_cast<size_t>(count + 2) * kFrameLength, 0.0f);
    // The first frame has no predecessor to overlap with. Its first half is therefore left at
    // zero, where there is nothing to alias.
    for (size_t n = kFrameLength; n < x.size(); ++n)
        x[n] = static_cast<float>(8000.0 * std::sin(n * 0.03) + 3000.0 * std::sin(n * 0.77));

    Mdct longMdct(2 * kFrameLength), shortMdct(2 * kShortLength);
    // The bank and the slot serve all frames, since each output also needs the overlap left by the
    // frame before.
    FilterBank bank;
    auto slot = std::make_unique<ChannelSlot>();
    int previousShape = 0;
    for (int i = 0; i < count; ++i) {
        const float* segment = x.data() + static_cast<size_t>(i) * kFrameLength;
        slot->info.windowSequence = static_cast<uint8_t>(frames[i].sequence);
        slot->info.windowShape = static_cast<uint8_t>(frames[i].shape);
        if (frames[i].sequence == kEightShortSequence) {
            // Eight windows of 256 samples, 128 apart, cover samples 448 to 1599 of the segment.
            // Only the first one rises with the previous frame's shape; its neighbours all belong
            // to this frame.
            for (int w = 0; w < kMaxWindows; ++w) {
                const float* rise = ShortWindow(static_cast<WindowShape>(w == 0 ? previousShape : frames[i].shape));
                const float* fall = ShortWindow(static_cast<WindowShape>(frames[i].shape));
                float z[2 * kShortLength];
                for (int n = 0; n < kShortLength; ++n) {
                    z[n] = segment[448 + w * kShortLength + n] * rise[n];
                    z[kShortLength + n] = segment[448 + w * kShortLength + kShortLength + n] * fall[kShortLength - 1 - n];
                }
                shortMdct.Forward(z, slot->coef + w * kShortLength);
            }
        } else {
            const std::vector<float> window = AnalysisWindow(frames[i].sequence, previousShape, frames[i].shape);
            std::vector<float> z(2 * kFrameLength);
            for (int n = 0; n < 2 * kFrameLength; ++n)
                z[n] = segment[n] * window[n];
            longMdct.Forward(z.data(), slot->coef);
        }
        bank.Synthesize(slot.get());
        previousShape = frames[i].shape;
        // Only the first half of the segment is complete after this frame. The second half still
        // lacks the next frame's contribution, so it is checked one round later.
        for (int n = 0; n < kFrameLength; ++n)
            ASSERT_NEAR(slot->output[n], segment[n], 0.5) << "frame " << i << " sample " << n;
    }
}

}  // namespace
}  // namespace codecs::aac
