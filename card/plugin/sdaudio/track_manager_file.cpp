/*
 * Reads and writes the fixed-size entries of the track manager image and does the arithmetic
 * behind them. A track is a chain of linked entries, and the playlist manager's index lists the
 * same parts by position and kind. CheckTrackManager has OrderIndexChains bring the index into
 * chain order; ListTrackParts, and with it PositionToOffset and CodingConsistent, relies on that
 * order by walking forward. PartCount and LayoutParts serve new tracks by cutting a length in
 * frames into units and parts. Entry numbers start at 1 and need a range test before they become
 * an address.
 */
#include "card/plugin/sdaudio/track_manager_file.h"

#include <array>
#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

namespace sdaudio {

uint8_t* TrackEntry(uint8_t* tkmImage, unsigned number)
{
    return tkmImage + kTkmEntrySize * (number - 1);
}

const uint8_t* TrackEntry(const uint8_t* tkmImage, unsigned number)
{
    return tkmImage + kTkmEntrySize * (number - 1);
}

unsigned EntryKind(const uint8_t* entry) { return be::Load16(entry + tkm::kKind) & 7; }
// Ten bits can hold up to 1,023, so a link still needs a range test before it is followed.
unsigned EntryNext(const uint8_t* entry) { return be::Load16(entry + tkm::kNext) & 0x3FF; }

void InitNewTrackManager(uint8_t* image)
{
    std::memset(image, 0, kTkmImageSize);
    for (unsigned n = 1; n <= kMaxParts; ++n) {
        uint8_t* e = TrackEntry(image, n);
        std::memcpy(e + tkm::kId, "A4", 2);
        be::Store16(e + tkm::kNumber, uint16_t(n));
        be::Store16(e + tkm::kKind, kUnusedPart);
        be::Store32(e + tkm::kValue8, 1024);
        be::Store32(e + tkm::kValue40, 512);
        be::Store16(e + tkm::kValue54, 1);
        std::memcpy(e + tkm::kMapId, "A5", 2);
    }
}

unsigned HighestWrittenEntry(const uint8_t* image)
{
    // Unused entries below a written one still count, since the file is shortened only at its end:
    // if entry 7 is the highest written one, the file holds 7,168 bytes.
    for (unsigned n = kMaxParts; n >= 1; --n) {
        if (EntryKind(TrackEntry(image, n)) != kUnusedPart)
            return n;
    }
    return 0;
}

static bool ValidPartNumber(unsigned number) { return number >= 1 && number <= unsigned(kMaxParts); }

// Re-orders the used part of the index so that each first part is followed by its later parts in the
// order of their next links. Every used entry is taken exactly once, and only middle or last parts are
// taken by a chain: anything else would duplicate or lose parts when the index is written back.
int OrderIndexChains(uint8_t* plmImage, const uint8_t* tkmImage)
{
    // The used count must already be known to be at most kMaxParts, because the working arrays
    // have that size.
    const int used = be::Load16(plmImage + plm::kUsedCount);
    std::array<int, 1024> positionOfNumber;
    positionOfNumber.fill(-1);
    for (int pos = 0; pos < used; ++pos) {
        const unsigned number = IndexNumber(IndexEntry(plmImage, pos));
        // A number listed twice would make the map from number to position ambiguous.
        if (!ValidPartNumber(number) || positionOfNumber[number] >= 0)
            return kSdInvalidFile;
        positionOfNumber[number] = pos;
    }
    std::array<uint16_t, kMaxParts> ordered{};
    std::array<bool, kMaxParts> taken{};
    int count = 0;
    // Claims one position for the new order. Refusing a position the second time also ends a chain
    // whose links run in a circle.
    auto take = [&](int pos) {
        if (count >= used || taken[size_t(pos)])
            return false;
        taken[size_t(pos)] = true;
        ordered[size_t(count++)] = IndexEntry(plmImage, pos);
        return true;
    };
    // Only starting parts open a run here; later parts are pulled in through the links. An index
    // of 1 (first), 5 (only), 2 (last), with entry 1 linking to 2, becomes 1, 2, 5.
    for (int pos = 0; pos < used; ++pos) {
        const uint16_t entry = IndexEntry(plmImage, pos);
        const unsigned kind = IndexKind(entry);
        if (!IsTrackStartKind(kind))
            continue;
        if (!take(pos))
            return kSdInvalidFile;
        if (kind != kFirstPart)
            continue;
        unsigned number = IndexNumber(entry);
        for (;;) {
            const unsigned next = EntryNext(TrackEntry(tkmImage, number));
            if (!ValidPartNumber(next) || positionOfNumber[next] < 0)
                return kSdInvalidFile;
            const int nextPos = positionOfNumber[next];
            const unsigned nextKind = IndexKind(IndexEntry(plmImage, nextPos));
            if (nextKind != kMiddlePart && nextKind != kLastPart)
                return kSdInvalidFile;
            if (!take(nextPos))
                return kSdInvalidFile;
            if (nextKind == kLastPart)
                break;
            number = next;
        }
    }
    // Middle or last parts that no chain reached are missing from the count. The index is written
    // only after this test, so a refused image keeps its old order.
    if (count != used)
        return kSdInvalidFile;
    for (int pos = 0; pos < used; ++pos)
        SetIndexEntry(plmImage, pos, ordered[size_t(pos)]);
    return kSdOk;
}

int CheckTrackManager(uint8_t* plmImage, const uint8_t* tkmImage, size_t bytesRead)
{
    const unsigned used = be::Load16(plmImage + plm::kUsedCount);
    if (used != 0 && (bytesRead == 0 || bytesRead < kTkmEntrySize * used))
        return kSdInvalidFile;
    // Success also means that each used number is in range, which the entry lookups below depend
    // on. The index may already be reordered when an identifier check then fails.
    if (int rc = OrderIndexChains(plmImage, tkmImage); rc != kSdOk)
        return rc;
    for (unsigned pos = 0; pos < used; ++pos) {
        const uint8_t* e = TrackEntry(tkmImage, IndexNumber(IndexEntry(plmImage, int(pos))));
        if (std::memcmp(e + tkm::kId, "A4", 2) != 0 || std::memcmp(e + tkm::kMapId, "A5", 2) != 0)
            return kSdInvalidFile;
    }
    return kSdOk;
}

bool DecodePictureReference(uint32_t word, PictureReference* out)
{
    // Word 0x00030215 gives number 3 and the display values 2, 0, 1 and 5. Bits 15-12 are ignored
    // here and come out as zero when encoding; `out` is left alone when the number is refused.
    const unsigned number = word >> 16;
    if (number == 0 || number > unsigned(kMaxParts))
        return false;
    out->number = uint16_t(number);
    out->display1 = uint8_t((word >> 8) & 0xF);
    out->display2 = uint8_t((word >> 6) & 0x3);
    out->display3 = uint8_t((word >> 4) & 0x3);
    out->display4 = uint8_t(word & 0xF);
    return true;
}

uint32_t EncodePictureReference(const PictureReference& ref)
{
    return (uint32_t(ref.number) << 16) | (uint32_t(ref.display1 & 0xF) << 8) | (uint32_t(ref.display2 & 0x3) << 6) |
           (uint32_t(ref.display3 & 0x3) << 4) | uint32_t(ref.display4 & 0xF);
}

// Slot 20 ends at byte 255, directly before the text record.
uint32_t PictureReferenceWord(const uint8_t* entry, int slot)
{
    return be::Load32(entry + tkm::kPictureRefs + 4 * size_t(slot - 1));
}

namespace {
// The row index is the code stored in an entry, so reordering rows would change the meaning of
// files already written.
struct FrequencyRow {
    uint32_t hz;
    unsigned aacFps;
    unsigned mpegFps;
};
// Indexed by the sampling-frequency code of byte 19, bits 7-4.
constexpr FrequencyRow kFrequencies[] = {
    {48000, 47, 42}, {44100, 43, 38}, {32000, 32, 28}, {24000, 24, 42}, {22050, 22, 38}, {16000, 16, 28},
};
} // namespace

int SamplingFrequencyCode(uint32_t hz)
{
    for (size_t i = 0; i < std::size(kFrequencies); ++i) {
        if (kFrequencies[i].hz == hz)
            return int(i);
    }
    return -1;
}

uint32_t SamplingFrequencyOfCode(unsigned code)
{
    return code < std::size(kFrequencies) ? kFrequencies[code].hz : 0;
}

unsigned FramesPerSecond(unsigned codingType, uint32_t hz)
{
    const int code = SamplingFrequencyCode(hz);
    if (code < 0 || codingType > kCodingMpeg)
        return 0;
    return codingType == kCodingAac ? kFrequencies[code].aacFps : kFrequencies[code].mpegFps;
}

unsigned SamplesPerFrame(unsigned frameKind)
{
    switch (frameKind) {
    case 1:
        return 1152;
    case 2:
        return 576;
    default:
        return 1024;
    }
}

unsigned FramesPerUnit(unsigned unitDurationMs, unsigned framesPerSecond)
{
    // The product is formed in 64 bits and the fraction dropped: at 43 frames per second, 2,000 ms
    // hold 86 frames and 1,500 ms hold 64.
    return unsigned(uint64_t(unitDurationMs) * framesPerSecond / 1000);
}

unsigned UnitDurationFor(unsigned codingParameter) { return codingParameter == 255 ? 1500 : 2000; }

unsigned PartCount(uint64_t totalFrames, unsigned framesPerUnit)
{
    if (totalFrames == 0 || framesPerUnit == 0)
        return 0;
    // Both divisions round up: 30,000 frames at 86 per unit need 349 units, and at 252 units per
    // part these need 2 parts.
    const uint64_t units = (totalFrames + framesPerUnit - 1) / framesPerUnit;
    const uint64_t parts = (units + kMaxUnitsPerPart - 1) / kMaxUnitsPerPart;
    return parts > unsigned(kMaxParts) ? 0 : unsigned(parts);
}

// Needs a nonzero `hz`, which LayoutParts tests beforehand.
static uint32_t FramesToMs(uint64_t frames, unsigned samplesPerFrame, uint32_t hz)
{
    return uint32_t(frames * samplesPerFrame * 1000 / hz);
}

unsigned LayoutParts(uint64_t b, unsigned f, unsigned s, uint32_t hz, PartLayout* out, unsigned maxParts)
{
    const unsigned parts = PartCount(b, f);
    if (parts == 0 || parts > maxParts || hz == 0)
        return 0;
    const uint64_t framesPerFullPart = uint64_t(kMaxUnitsPerPart) * f;
    // An exact multiple means a full final unit, not an empty one.
    const uint64_t finalUnitFrames = b % f == 0 ? f : b % f;
    for (unsigned u = 0; u < parts; ++u) {
        PartLayout& p = out[u];
        const bool last = u + 1 == parts;
        // With 30,000 frames, 86 per unit, 1,024 samples per frame and 44,100 Hz, the first part
        // holds 21,672 frames in 252 units and the last 8,328 in 97, the final unit having 72. The
        // first carries 696,598 ms for the whole track, the second its own 193,375 ms.
        p.frames = last ? b - framesPerFullPart * (parts - 1) : framesPerFullPart;
        p.units = uint32_t((p.frames + f - 1) / f);
        p.timeMs = u == 0 ? FramesToMs(b, s, hz) : FramesToMs(p.frames, s, hz);
        if (!last) {
            p.firstUnitFrames = uint16_t(f);
            p.lastUnitFrames = uint16_t(f);
        } else if (p.units > 1) {
            p.firstUnitFrames = uint16_t(f);
            p.lastUnitFrames = uint16_t(finalUnitFrames);
        } else {
            // A last part of one unit reports that unit as the first and leaves the last at 0.
            p.firstUnitFrames = uint16_t(finalUnitFrames);
            p.lastUnitFrames = 0;
        }
    }
    return parts;
}

// Walks index positions, not links, so the index must be in chain order. Running out of index or
// of room in `numbers` before a closing part gives -1. The numbers are copied without a range
// test.
int ListTrackParts(const uint8_t* plmImage, int indexPosition, uint16_t* numbers, int maxNumbers)
{
    if (indexPosition < 0)
        return -1;
    int count = 0;
    for (int pos = indexPosition; pos < kMaxParts && count < maxNumbers; ++pos) {
        const uint16_t entry = IndexEntry(plmImage, pos);
        const unsigned kind = IndexKind(entry);
        if (!IsUsedKind(kind))
            return -1;
        numbers[count++] = uint16_t(IndexNumber(entry));
        if (kind == kOnlyPart || kind == kLastPart)
            return count;
    }
    return -1;
}

bool PositionToOffset(const uint8_t* plmImage, const uint8_t* tkmImage, int indexPosition, uint32_t timeMs,
                      unsigned* partNumber, uint32_t* offset)
{
    uint16_t numbers[kMaxParts];
    const int parts = ListTrackParts(plmImage, indexPosition, numbers, kMaxParts);
    if (parts <= 0 || !ValidPartNumber(numbers[0]))
        return false;
    const uint8_t* first = TrackEntry(tkmImage, numbers[0]);
    const uint32_t trackTime = be::Load32(first + tkm::kTime);
    const unsigned unitDuration = be::Load16(first + tkm::kUnitDuration);
    if (timeMs >= trackTime || unitDuration == 0)
        return false;
    uint64_t partStart = 0;
    for (int i = 0; i < parts; ++i) {
        if (!ValidPartNumber(numbers[i]))
            return false;
        const uint8_t* e = TrackEntry(tkmImage, numbers[i]);
        const uint32_t units = be::Load32(e + tkm::kUnitCount);
        // 252 sizes of two bytes from byte 520 end exactly at 1,024, so this bound keeps the map
        // reads inside the entry.
        if (units > unsigned(kMaxUnitsPerPart))
            return false;
        const uint64_t span = uint64_t(units) * unitDuration;
        if (timeMs >= partStart + span) {
            partStart += span;
            continue;
        }
        // `q` whole units precede the wanted time. With units of 2,000 ms a full part spans
        // 504,000 ms, so 507,000 ms lies 3,000 ms into the second part, `q` is 1 and one unit size
        // is added. The result is the start of the unit that contains the time.
        const uint64_t q = (timeMs - partStart) / unitDuration;
        uint64_t bytes = be::Load32(e + tkm::kFirstUnitOffset);
        const uint64_t limit = bytes + be::Load32(e + tkm::kUnitBytes);
        for (uint64_t k = 0; k < q; ++k)
            bytes += be::Load16(e + tkm::kTimeMap + 2 * k);
        // Unit sizes that lead past the part's stored byte count are refused.
        if (bytes > limit || bytes > UINT32_MAX)
            return false;
        *partNumber = numbers[i];
        *offset = uint32_t(bytes);
        return true;
    }
    // Reached when the stored track time is longer than the units of its parts cover.
    return false;
}

bool CodingConsistent(const uint8_t* plmImage, const uint8_t* tkmImage, int indexPosition)
{
    uint16_t numbers[kMaxParts];
    const int parts = ListTrackParts(plmImage, indexPosition, numbers, kMaxParts);
    if (parts <= 0)
        return false;
    // The numbers are all tested before any entry is read.
    for (int i = 0; i < parts; ++i) {
        if (!ValidPartNumber(numbers[i]))
            return false;
    }
    const uint8_t* first = TrackEntry(tkmImage, numbers[0]) + tkm::kCoding;
    for (int i = 1; i < parts; ++i) {
        if (std::memcmp(TrackEntry(tkmImage, numbers[i]) + tkm::kCoding, first, 4) != 0)
            return false;
    }
    return true;
}

} // namespace sdaudio
