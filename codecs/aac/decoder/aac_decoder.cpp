/*
 * Decodes AAC frames to 16-bit PCM, keeping channels in fixed slots: 0 centre, 1 and 2 front, 3
 * and 4 side, 5 and 6 back, 7 LFE, and a scratch slot for channels that are not output. Init
 * creates the state and must succeed before DecodeFrame. Each frame parses its elements into
 * slots, checks that the layout repeats, undoes joint stereo, applies noise shaping and the filter
 * bank, then writes the PCM. A program configuration replaces the default placement with its own
 * map. Errors recorded by Fail block further frames until Init clears them.
 */
#include "codecs/aac/decoder/aac_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/aac/common/huffman_codebooks.h"
#include "codecs/aac/common/sampling_rates.h"
#include "codecs/aac/decoder/decoding_tables.h"
#include "codecs/aac/decoder/filter_bank.h"
#include "codecs/aac/decoder/ics_reader.h"
#include "codecs/aac/decoder/joint_stereo.h"
#include "codecs/aac/decoder/noise_substitution.h"
#include "codecs/aac/decoder/pcm_conversion.h"
#include "codecs/aac/decoder/temporal_noise_shaping.h"

namespace codecs::aac {

namespace {

enum ElementId {
    kSingleChannel = 0,
    kChannelPair = 1,
    kCoupling = 2,
    kLfeChannel = 3,
    kDataStream = 4,
    kProgramConfig = 5,
    kFill = 6,
    kEnd = 7,
};

}  // namespace

// The channel-map fields of a slot that later frames must repeat.
struct SavedSlot {
    bool present = false;
    bool pair = false;
    bool left = false;
    int partner = -1;
};

struct AacDecoder::State {
    ChannelSlot slots[kSlotCount];
    // Held under the left channel's index only; 0 leaves the pair out of M/S decoding.
    int msMaskPresent[kSlotCount] = {};
    int elementId[kSlotCount] = {};
    SavedSlot saved[kSlotCount];
    const DecodingTables* tables = nullptr;
    NoiseGenerator noise;

    // Channel map.
    int mapChannels = 0;  // one more than the highest slot in use
    // For the front this is the next free slot, or 0 when none is taken; for the other positions
    // it counts slots.
    int used[4] = {};     // slots taken by front, side, back, LFE elements
    int leadingSingles = 0;
    bool pairSeen = false;  // in this frame
    int channelsEntered = 0;
    int programConfigTag = -1;
    bool defaultConfig = true;
};

// The channel map fields of every slot, kept while a program configuration is tried out.
struct AacDecoder::MapSnapshot {
    SavedSlot slots[AacDecoder::kSlotCount];
    int tags[AacDecoder::kSlotCount];
    int elementId[AacDecoder::kSlotCount];
    int mapChannels;
    int used[4];
    int leadingSingles;
};

AacDecoder::MapSnapshot AacDecoder::TakeMapSnapshot(const State& s)
{
    MapSnapshot m{};
    for (int i = 0; i < kSlotCount; ++i) {
        const ChannelSlot& slot = s.slots[i];
        m.slots[i] = SavedSlot{slot.present, slot.pair, slot.left, slot.partner};
        m.tags[i] = slot.tag;
        m.elementId[i] = s.elementId[i];
    }
    m.mapChannels = s.mapChannels;
    std::copy(std::begin(s.used), std::end(s.used), m.used);
    m.leadingSingles = s.leadingSingles;
    return m;
}

void AacDecoder::RestoreMapSnapshot(const MapSnapshot& m, State* s)
{
    for (int i = 0; i < kSlotCount; ++i) {
        ChannelSlot& slot = s->slots[i];
        slot.present = m.slots[i].present;
        slot.pair = m.slots[i].pair;
        slot.left = m.slots[i].left;
        slot.partner = m.slots[i].partner;
        slot.tag = m.tags[i];
        s->elementId[i] = m.elementId[i];
    }
    s->mapChannels = m.mapChannels;
    std::copy(std::begin(m.used), std::end(m.used), s->used);
    s->leadingSingles = m.leadingSingles;
}

AacDecoder::AacDecoder() = default;
AacDecoder::~AacDecoder() = default;

int AacDecoder::Init(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels)
{
    // Indices 3 to 8 are 48000 down to 16000 Hz. Any other rate is refused before the old state is
    // dropped, so a failed call here leaves a running stream as it was.
    const int index = SamplingIndexOf(sampleRate);
    if (index < 3 || index > 8)
        return 0;
    state_.reset();
    channels_ = channels;
    bitsPerSample_ = bitsPerSample;
    samplingIndex_ = index;
    profile_ = Profile::LowComplexity;
    framesDecoded_ = 0;
    error_ = kAacNoError;
    toolCounts_ = AacToolCounts{};
    try {
        state_ = std::make_unique<State>();
        state_->tables = &SharedDecodingTables();
        if (!filterBank_)
            filterBank_ = std::make_unique<FilterBank>();
    } catch (const std::bad_alloc&) {
        state_.reset();
        Fail(kAacErrorGeneral, "out of memory 1");
        return 0;
    }
    return 1;
}

int AacDecoder::End()
{
    state_.reset();
    return 1;
}

void AacDecoder::Fail(int code, const char* diagnostic)
{
    error_ = code;
    if (diagnostic && warningHook_)
        warningHook_(warningContext_, diagnostic);
}

// Mono counts 2 bytes per sample whatever bitsPerSample_ says; stereo needs 16 bits. Other formats
// give 0, which lets any buffer pass the capacity checks, and WriteOutput writes nothing for them.
uint32_t AacDecoder::FramePcmBytes() const
{
    if (channels_ == 1)
        return kFrameLength * 2;
    if (channels_ == 2 && bitsPerSample_ == 16)
        return kFrameLength * 4;
    return 0;
}

int AacDecoder::DecodeFrames(const AspFrameList* in, AspFrameList* out)
{
    if (!in || !out)
        return kAspFrameListError;
    if (in->count > in->capacity || in->count > out->capacity)
        return kAspFrameListTooSmall;
    out->count = 0;
    const uint32_t needed = FramePcmBytes();
    for (uint32_t i = 0; i < in->count; ++i) {
        const AspFrameEntry& frame = in->entries[i];
        AspFrameEntry& pcm = out->entries[i];
        if (!frame.data || !pcm.data || frame.length < 4 || frame.length > frame.capacity || pcm.capacity < needed)
            return kAspFrameListError;
        uint32_t written = 0;
        if (!DecodeFrame(frame.data, frame.length, pcm.data, pcm.capacity, &written))
            return kAspFrameListError;
        pcm.length = written;
        ++out->count;
    }
    return kAspFrameListDone;
}

bool AacDecoder::DecodeFrame(const uint8_t* frame, uint32_t length, uint8_t* pcm, uint32_t pcmCapacity,
                             uint32_t* pcmLength)
{
    *pcmLength = 0;
    if (!state_ || !frame || error_ != kAacNoError)
        return false;
    if (pcmCapacity < FramePcmBytes())
        return false;
    State& s = *state_;
    BitReader reader(frame, length);
    SkipAdtsHeader(reader);

    if (s.defaultConfig) {
        // The default placement is derived anew from each frame's elements; CheckChannelLayout
        // then compares it with the first frame's.
        ClearChannelMap();
        // Counted afresh in every frame, so that each frame places its elements as the first
        // one did (a count kept from the whole first frame would move a second single element).
        s.leadingSingles = 0;
    } else {
        // The map persists here, so a slot whose element is missing from this frame would
        // otherwise be synthesised from its previous spectrum.
        for (ChannelSlot& slot : s.slots)
            std::memset(slot.coef, 0, sizeof(slot.coef));
    }
    s.channelsEntered = 0;
    s.pairSeen = false;

    if (!DecodeRawDataBlock(reader))
        return false;
    if (!CheckChannelLayout())
        return false;
    // Needs both spectra of a pair complete, and must come before noise shaping and synthesis,
    // which take each channel alone.
    ApplyJointStereo();

    // The frame must end in its last byte: at most 7 padding bits, nothing read past the end.
    if ((reader.Position() + 7) / 8 != length) {
        // For length 100, positions 793 to 800 pass; 792 leaves a byte over and 801 has run past
        // the end.
        Fail(kAacErrorFrameLength, nullptr);
        return false;
    }

    for (int i = 0; i < kScratchSlot; ++i) {
        ChannelSlot& slot = s.slots[i];
        if (!slot.present)
            continue;
        CountTools(slot, slot.pair ? s.msMaskPresent[slot.left ? i : slot.partner] : 0);
        ApplyTemporalNoiseShaping(samplingIndex_, profile_, &slot);
        filterBank_->Synthesize(&slot);
    }
    WriteOutput(pcm, pcmLength);
    ++framesDecoded_;
    return true;
}

// Reads elements until the end mark. Each pass consumes at least 3 bits, so damaged data ends in
// an overrun rather than an endless loop.
bool AacDecoder::DecodeRawDataBlock(BitReader& reader)
{
    State& s = *state_;
    for (;;) {
        const int id = static_cast<int>(reader.Read(3));
        // Also catches overruns inside the skipped elements and the program configuration, whose
        // results are not tested below.
        if (reader.Overrun()) {
            Fail(kAacErrorFrameLength, nullptr);
            return false;
        }
        if (id == kEnd)
            return true;
        // The count excludes the element just announced: with two channels allowed, one more
        // element is taken after the second channel, but after a third only the end mark is
        // accepted.
        if (s.channelsEntered > static_cast<int>(channels_)) {
            Fail(kAacErrorTooManyChannels, nullptr);
            return false;
        }
        switch (id) {
        case kSingleChannel:
        case kLfeChannel:
        case kChannelPair:
            s.channelsEntered += id == kChannelPair ? 2 : 1;
            if (!DecodeChannelElement(reader, id))
                return false;
            break;
        case kCoupling:
            // Coupling channels are not supported, and their length is only known by parsing
            // them: the rest of the frame cannot be found.
            Fail(kAacErrorGeneral, "huffdecode");
            return false;
        case kDataStream:
            SkipDataStreamElement(reader);
            break;
        case kProgramConfig:
            HandleProgramConfig(reader);
            break;
        case kFill:
            SkipFillElement(reader);
            break;
        }
    }
}

// The read order follows the bitstream: tag, shared-window bit, shared window data and M/S mask,
// then one stream per channel. The slot is chosen before these streams are read, since they are
// decoded straight into it.
bool AacDecoder::DecodeChannelElement(BitReader& reader, int elementId)
{
    State& s = *state_;
    const int tag = static_cast<int>(reader.Read(4));
    const bool pair = elementId == kChannelPair;
    const bool commonWindow = pair && reader.ReadBit();
    const int first = EnterChannel(elementId, tag);
    if (first < 0)
        return false;
    ChannelSlot& left = s.slots[first];
    left.commonWindow = commonWindow;
    // Cleared because the mask is read only for a shared window; a value left from an earlier
    // frame would make ApplyJointStereo mix unrelated channels.
    s.msMaskPresent[first] = 0;
    std::memset(left.msUsed, 0, sizeof(left.msUsed));
    if (commonWindow) {
        ChannelSlot& right = s.slots[left.partner];
        right.commonWindow = true;
        if (!ReadWindowInfo(reader, samplingIndex_, &left.info) || !ReadMsMask(reader, &left, &s.msMaskPresent[first])) {
            Fail(kAacErrorGeneral, "huffdecode");
            return false;
        }
        right.info = left.info;
    }
    const int count = pair ? 2 : 1;
    for (int c = 0; c < count; ++c) {
        ChannelSlot& slot = s.slots[c == 0 ? first : left.partner];
        const IcsResult result = ReadIndividualChannelStream(reader, *s.tables, samplingIndex_, commonWindow, &slot);
        if (result == IcsResult::kPulseInShortWindow)
            Fail(kAacErrorGeneral, "nec_nc");
        if (result != IcsResult::kOk) {
            Fail(kAacErrorGeneral, "huffdecode");
            return false;
        }
    }
    // Noise is filled per element, left channel first: the right one may copy its vectors.
    SubstituteNoise(&left, nullptr, s.noise);
    if (pair)
        SubstituteNoise(&s.slots[left.partner], commonWindow ? &left : nullptr, s.noise);
    return true;
}

// Tries a configuration and drops it silently if it is unreadable, has another tag, a reserved
// rate index or too many channels for the map; the frame goes on decoding either way.
void AacDecoder::HandleProgramConfig(BitReader& reader)
{
    State& s = *state_;
    ProgramConfig config;
    if (!ReadProgramConfig(reader, &config))
        return;
    if (s.programConfigTag < 0)
        s.programConfigTag = config.tag;
    else if (config.tag != s.programConfigTag)
        return;
    // Band tables exist for indices 0 to 11 only; 12 to 15 are reserved.
    if (config.samplingIndex >= kSamplingIndexCount)
        return;

    // Enter the configuration's elements into a fresh map; keep the old one if they do not fit.
    const MapSnapshot saved = TakeMapSnapshot(s);
    ClearChannelMap();
    s.leadingSingles = 0;
    // Counted before entering, as EnterAt uses the parity: a single and a pair give slots 0, 1 and
    // 2, two singles give 1 and 2.
    for (int i = 0; i < config.frontCount && !config.front[i].isPair; ++i)
        ++s.leadingSingles;
    bool fits = true;
    auto enter = [&](Position position, const ProgramConfigEntry* list, int count, int singleId) {
        for (int i = 0; i < count && fits; ++i)
            fits = EnterAt(position, list[i].isPair ? kChannelPair : singleId, list[i].tag) >= 0;
    };
    enter(Position::kFront, config.front, config.frontCount, kSingleChannel);
    enter(Position::kSide, config.side, config.sideCount, kSingleChannel);
    enter(Position::kBack, config.back, config.backCount, kSingleChannel);
    enter(Position::kLfe, config.lfe, config.lfeCount, kLfeChannel);
    if (!fits) {
        RestoreMapSnapshot(saved, &s);
        return;
    }
    // Profile and sampling index apply at once, to the rest of this frame too, even when a mixdown
    // keeps the layout from being adopted.
    profile_ = config.objectType == 0   ? Profile::Main
               : config.objectType == 2 ? Profile::ScalableSamplingRate
                                        : Profile::LowComplexity;
    samplingIndex_ = config.samplingIndex;
    if (config.mixdown)
        return;  // not taken over: the default layout stays
    SaveChannelLayout();
    s.defaultConfig = false;
}

// Marks the slots free but leaves tags, spectra, leadingSingles and the saved layout alone;
// callers reset leadingSingles themselves.
void AacDecoder::ClearChannelMap()
{
    State& s = *state_;
    s.mapChannels = 0;
    std::fill(std::begin(s.used), std::end(s.used), 0);
    for (ChannelSlot& slot : s.slots) {
        slot.present = false;
        slot.pair = false;
        slot.commonWindow = false;
        slot.left = false;
        slot.partner = -1;
    }
}

// Finds the slot for an element, or answers -1 with the error set. With a configuration it looks
// up element kind and tag; without one it chooses a position from the slots already filled and
// lets EnterAt place the element.
int AacDecoder::EnterChannel(int elementId, int tag)
{
    State& s = *state_;
    const bool pair = elementId == kChannelPair;
    if (!s.defaultConfig) {
        for (int i = 0; i < s.mapChannels; ++i) {
            const ChannelSlot& slot = s.slots[i];
            if (slot.present && s.elementId[i] == elementId && slot.tag == tag && (!pair || slot.left))
                return i;
        }
        // The scratch slot holds one channel, so an unlisted pair cannot be decoded aside.
        if (pair) {
            Fail(kAacErrorGeneral, "huffdecode");
            return -1;
        }
        // A single channel outside the configuration is decoded and never output.
        s.slots[kScratchSlot].tag = tag;
        return kScratchSlot;
    }
    // Must precede EnterAt: the first single of a frame makes the count 1 and so lands in slot 0.
    if (elementId == kChannelPair)
        s.pairSeen = true;
    else if (elementId == kSingleChannel && !s.pairSeen)
        ++s.leadingSingles;
    // A single, three pairs and an LFE, in that order, raise mapChannels from 0 to 1, 3, 5, 7 and
    // 8, filling slots 0, 1-2, 3-4, 5-6 and 7.
    Position position;
    if (elementId == kLfeChannel) {
        position = Position::kLfe;
    } else if (s.mapChannels <= 2) {
        position = Position::kFront;
    } else if (s.mapChannels <= 4) {
        position = Position::kSide;
    } else if (s.mapChannels <= 6) {
        position = Position::kBack;
    } else {
        Fail(kAacErrorGeneral, "default_position");
        return -1;
    }
    const int slot = EnterAt(position, elementId, tag);
    if (slot < 0)
        Fail(kAacErrorGeneral, "huffdecode");
    return slot;
}

// Places one element and answers its first slot, or -1 when the position is full; the tests come
// before any change, so a refusal leaves the map as it was.
int AacDecoder::EnterAt(Position position, int elementId, int tag)
{
    State& s = *state_;
    const bool pair = elementId == kChannelPair;
    const int width = pair ? 2 : 1;
    int first;
    int& used = s.used[static_cast<int>(position)];
    switch (position) {
    case Position::kFront:
        if (used == 0) {
            // A lone centre, or a centre before a pair, takes slot 0; otherwise the front
            // starts at the left channel.
            first = !pair && (s.leadingSingles & 1) ? 0 : 1;
        } else {
            // used already names the next free slot here, so a pair after a centre starts at 1.
            first = used;
        }
        if (first + width > 3)
            return -1;
        used = first + width;
        break;
    case Position::kSide:
    case Position::kBack: {
        const int base = position == Position::kSide ? 3 : 5;
        if (used + width > 2)
            return -1;
        first = base + used;
        used += width;
        break;
    }
    case Position::kLfe:
    default:
        if (pair || used >= 1)
            return -1;
        first = 7;
        used = 1;
        break;
    }
    for (int i = 0; i < width; ++i) {
        ChannelSlot& slot = s.slots[first + i];
        slot.present = true;
        slot.pair = pair;
        slot.left = pair && i == 0;
        slot.partner = pair ? first + 1 - i : -1;
        slot.tag = tag;
        s.elementId[first + i] = elementId;
    }
    // Highest slot plus one, not a count: a lone pair in slots 1 and 2 gives 3.
    s.mapChannels = std::max(s.mapChannels, first + width);
    return first;
}

void AacDecoder::SaveChannelLayout()
{
    State& s = *state_;
    for (int i = 0; i < kSlotCount; ++i)
        s.saved[i] = SavedSlot{s.slots[i].present, s.slots[i].pair, s.slots[i].left, s.slots[i].partner};
}

// The first frame under the default placement sets the layout; with a configuration it was saved
// on adoption. Tags are not compared, so they may change between frames.
bool AacDecoder::CheckChannelLayout()
{
    State& s = *state_;
    if (framesDecoded_ == 0 && s.defaultConfig) {
        SaveChannelLayout();
        return true;
    }
    for (int i = 0; i < s.mapChannels; ++i) {
        const ChannelSlot& slot = s.slots[i];
        const SavedSlot& saved = s.saved[i];
        if (slot.present != saved.present ||
            (slot.present && (slot.pair != saved.pair || slot.left != saved.left || slot.partner != saved.partner))) {
            Fail(kAacErrorGeneral, "check_mc_info");
            return false;
        }
    }
    return true;
}

void AacDecoder::ApplyJointStereo()
{
    State& s = *state_;
    for (int i = 0; i < kSlotCount; ++i) {
        ChannelSlot& left = s.slots[i];
        if (!left.present || !left.left || s.msMaskPresent[i] == 0)
            continue;
        ChannelSlot& right = s.slots[left.partner];
        // Done before ApplyMsStereo, for a per-band M/S flag on an intensity band reverses the
        // phase there instead of asking for M/S.
        if (s.msMaskPresent[i] == 1)
            MapMsMaskToIntensity(&left, &right);
        ApplyMsStereo(&left, &right);
    }
    // Intensity builds the right channel from the left, so it waits until M/S has given the left
    // its final spectrum. It needs no mask, hence the separate loop.
    for (int i = 0; i < kSlotCount; ++i) {
        ChannelSlot& right = s.slots[i];
        if (right.present && right.pair && !right.left)
            ApplyIntensityStereo(s.slots[right.partner], &right);
    }
}

// Adds one channel's use of each coding tool to totals that run until the next Init; flags are
// added as 0 or 1.
void AacDecoder::CountTools(const ChannelSlot& slot, int msMaskPresent)
{
    const WindowInfo& info = slot.info;
    AacToolCounts& c = toolCounts_;
    ++c.windowSequences[info.windowSequence & 3];
    c.kbdWindows += info.windowShape;
    for (int w = 0; w < info.numWindows; ++w)
        c.tnsFilters += static_cast<uint32_t>(slot.tns[w].filterCount);
    c.pulseChannels += slot.pulsePresent;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            const int book = slot.bandBook[g][b];
            const bool intensity = book == kIntensityBook || book == kIntensityBook2;
            c.intensityBands += intensity;
            c.intensityBandsUnderFullMsMask += intensity && msMaskPresent == 2;
            c.escapeBands += book == kEscapeBook;
            c.noiseBands += book == kNoiseBook;
            c.msBands += slot.left && msMaskPresent != 0 && slot.msUsed[g][b];
        }
    }
}

// Writes slot 0 for mono or slots 1 and 2 for stereo. If a needed slot is empty, the length stays
// 0 and DecodeFrame still succeeds; other slots are decoded but left out.
void AacDecoder::WriteOutput(uint8_t* pcm, uint32_t* pcmLength)
{
    State& s = *state_;
    if (channels_ == 1) {
        if (s.slots[0].present) {
            WritePcm16(s.slots[0].output, kFrameLength, pcm, 2);
            *pcmLength = kFrameLength * 2;
        }
        return;
    }
    if (channels_ == 2 && bitsPerSample_ == 16 && s.slots[1].present && s.slots[2].present) {
        WritePcm16(s.slots[1].output, kFrameLength, pcm, 4);
        // Samples alternate left and right: each channel steps 4 bytes and the right one starts 2
        // bytes in.
        WritePcm16(s.slots[2].output, kFrameLength, pcm + 2, 4);
        *pcmLength = kFrameLength * 4;
    }
}

}  // namespace codecs::aac
