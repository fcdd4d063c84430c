/*
 * Computes a FAT layout from the card's sector count and writes it, or only reads sector 0 to
 * compare. CardFormatter identifies the card, has LabelField check the label and PlanFormat choose
 * the layout, and builds the master boot record from that plan; nothing is written until all of
 * these succeed. From sector 0 the order is master boot record, rest of the hidden sectors, boot
 * sector, two FATs, root directory, data. The boot sector, the partition entry and the write step
 * all take their positions from the same FormatPlan.
 */
#include "card/plugin/device/card_formatter.h"

#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <vector>

#include "little_endian.h"

namespace cardplug {

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kRootSectors = 32; // 512 entries

struct Geometry {
    uint32_t upTo;
    uint16_t heads, sectorsPerTrack;
};
// The first row whose upTo is not below the capacity applies, so the rows stay in ascending order
// and the last takes the rest. Each bounded row covers at most 1024 cylinders, for example 262144
// / (8 * 32) = 1024, which keeps cylinder numbers within the ten bits StoreChs stores.
constexpr Geometry kGeometry[] = {{4096, 2, 16},      {32768, 2, 32},      {65536, 4, 32},
                                  {262144, 8, 32},    {524288, 16, 32},    {1032192, 16, 63},
                                  {2064384, 32, 63},  {4128768, 64, 63},   {UINT32_MAX, 128, 63}};

uint32_t CeilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

// FAT sectors for `clusters` clusters of `bits`-bit entries.
uint32_t FatSectors(unsigned bits, uint32_t clusters) { return CeilDiv(uint64_t(bits) * (clusters + 2ull), 4096); }

// Head, sector (with cylinder bits 9..8 in bits 7..6) and cylinder of a sector number.
void StoreChs(uint8_t* at, uint32_t sector, const FormatPlan& p)
{
    // With 32 sectors per track and 2 heads, sector 100 is cylinder 1, head 1, sector 5: 100 = 64
    // + 32 + 4, and sectors count from 1.
    const uint32_t perCylinder = uint32_t(p.sectorsPerTrack) * p.heads;
    const uint32_t cylinder = sector / perCylinder;
    const uint32_t inCylinder = sector % perCylinder;
    at[0] = uint8_t(inCylinder / p.sectorsPerTrack);
    at[1] = uint8_t((inCylinder % p.sectorsPerTrack + 1) | ((cylinder >> 2) & 0xC0));
    at[2] = uint8_t(cylinder);
}

std::array<uint8_t, 512> BootSector(const FormatPlan& p, const std::array<char, 11>& label)
{
    std::array<uint8_t, 512> s{};
    const uint8_t jump[3] = {0xEB, 0x00, 0x90};
    std::memcpy(&s[0], jump, 3);
    std::memset(&s[3], ' ', 8);
    le::Store16(&s[11], kSector);
    s[13] = uint8_t(p.sectorsPerCluster);
    le::Store16(&s[14], 1);
    s[16] = 2;
    le::Store16(&s[17], 512);
    const bool small = p.areaSectors <= 0xFFFF;
    le::Store16(&s[19], small ? uint16_t(p.PartitionSectors()) : 0);
    s[21] = 0xF8;
    le::Store16(&s[22], p.sectorsPerFat);
    le::Store16(&s[24], p.sectorsPerTrack);
    le::Store16(&s[26], p.heads);
    le::Store32(&s[28], p.hiddenSectors);
    le::Store32(&s[32], small ? 0 : p.PartitionSectors());
    s[36] = 0x80;
    s[38] = 0x29;
    // A new serial for every format, also for two formats within one second.
    std::random_device random;
    for (int i = 0; i < 4; ++i)
        s[39 + i] = uint8_t(random());
    std::memcpy(&s[43], label.data(), 11);
    std::memcpy(&s[54], p.fat12 ? "FAT12   " : "FAT16   ", 8);
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

} // namespace

uint16_t PlanFormat(uint32_t sectors, FormatPlan* plan)
{
    FormatPlan p;
    const uint32_t d = sectors;
    for (const Geometry& g : kGeometry) {
        if (d <= g.upTo) {
            p.heads = g.heads;
            p.sectorsPerTrack = g.sectorsPerTrack;
            break;
        }
    }
    const uint32_t sc = d <= 16384 ? 16 : d <= 2097152 ? 32 : 64;
    const uint32_t bu = d <= 16384 ? 16 : d <= 131072 ? 32 : d <= 524288 ? 64 : 128;
    p.sectorsPerCluster = uint16_t(sc);
    p.boundaryUnit = uint16_t(bu);
    if (sectors == 0)
        return kFormatAreaTooLarge;
    // s may shrink below, while d keeps the capacity that chose the units. 130700 sectors, for
    // instance, give sc 32 and bu 32 and shrink to 130592, room for 4078 clusters.
    uint64_t s = sectors;
    // Hidden plus system sectors for a system area of x: x rounded up to whole units, plus one
    // unit, so r(57) is 96 for bu 32. The arguments 57, 65 and 545 are 2 * FAT + 33 for FATs of
    // 12, 16 and 256 sectors.
    const auto r = [bu](uint64_t x) { return bu * ((x + bu - 1) / bu) + bu; };
    // Between the largest FAT12 and the smallest FAT16 layout no area is left: such an area shrinks.
    if (sc * 4079ull + r(57) <= s && s < sc * 4087ull + r(65))
        s = sc * 4079ull + r(57) - sc;
    // With sc 64 and bu 128 this refuses areas from 4194432 sectors up.
    if (s >= sc * 65526ull + r(545))
        return kFormatAreaTooLarge;
    const uint64_t e = sc * 4085ull + r(57);
    const uint64_t margin = bu == 1 || bu == 2 || bu == 4 || bu == 8 || bu == 64 || bu == 128 ? 8 : bu;
    unsigned bits = 16;
    if (s < e + margin) {
        bits = 12;
        if (s >= e)
            s = e - sc;
    }
    p.fat12 = bits == 12;
    uint64_t c = s / sc;
    // Counting the whole area as clusters gives the largest FAT that could be needed, so the loop
    // only has to count down. For 30000 sectors, 937 clusters plus two reserved entries of 12 bits
    // make 11268 bits, which is 3 sectors of 4096 bits.
    uint32_t sf = FatSectors(bits, uint32_t(c));
    uint64_t n = 0, t = 0;
    bool done = false;
    for (;;) {
        const uint64_t u = 2ull * sf + kRootSectors;
        const uint64_t w = bu - u % bu;
        // Continuing with 30000 sectors: sf 3 gives u 38 and w 26, so n is 57, t is 39 and the
        // data starts at sector 96, three units of 32. n is never below bu.
        n = w == 1 ? bu : w + bu - 1; // so that n + u + 1 is a multiple of bu
        t = u + 1;
        // Keeps the unsigned subtraction below from wrapping when the area cannot hold even the
        // system part.
        if (s < t + n)
            return kFormatNoLayout;
        c = (s - t - n) / sc;
        const uint32_t needed = FatSectors(bits, uint32_t(c));
        if (needed == sf) {
            done = true;
            break;
        }
        // The smaller FAT freed room for more clusters than it can describe, and counting down
        // further would only widen the gap.
        if (needed > sf)
            break;
        if (--sf == 0)
            return kFormatNoLayout;
    }
    // The FATs came out one sector short: the hidden area grows by a boundary unit instead.
    for (int attempt = 0; !done && attempt < (sc == 1 ? 2 : 1); ++attempt) {
        // A whole unit keeps the data start on a boundary and takes bu / sc clusters away, which
        // may bring the need back to sf.
        n += bu;
        if (s < n + t)
            return kFormatNoLayout;
        c = (s - n - t) / sc;
        done = FatSectors(bits, uint32_t(c)) == sf;
    }
    if (!done)
        return kFormatNoLayout;
    p.areaSectors = uint32_t(s);
    p.clusters = uint32_t(c);
    p.sectorsPerFat = uint16_t(sf);
    p.systemSectors = uint16_t(t);
    p.hiddenSectors = uint32_t(n);
    *plan = p;
    return 0;
}

uint16_t LabelField(const char* label, std::array<char, 11>* field)
{
    if (label == nullptr || label[0] == 0) {
        std::memcpy(field->data(), "NO NAME    ", 11);
        return 0;
    }
    field->fill(' ');
    for (size_t i = 0; label[i] != 0; ++i) {
        // Tested before the character, so a twelfth character answers too long whatever it is,
        // while a bad character before it is reported first. Either failure leaves the field
        // partly filled.
        if (i == 11)
            return kFormatLabelTooLong;
        const char ch = label[i];
        if (ch >= 'a' && ch <= 'z')
            (*field)[i] = char(ch - 'a' + 'A');
        else if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || ch == '_')
            (*field)[i] = ch;
        else
            return kFormatBadLabelCharacter;
    }
    return 0;
}

std::array<uint8_t, 512> MasterBootRecord(const FormatPlan& p)
{
    std::array<uint8_t, 512> mbr{};
    uint8_t* entry = &mbr[446];
    const uint32_t length = p.PartitionSectors();
    StoreChs(entry + 1, p.hiddenSectors, p);
    // The type follows the partition's length, not plan.fat12: an area of 100000 sectors holds
    // FAT12 and still gets 0x06.
    entry[4] = length <= 32679 ? 0x01 : length <= 65535 ? 0x04 : 0x06;
    StoreChs(entry + 5, p.areaSectors - 1, p);
    le::Store32(entry + 8, p.hiddenSectors);
    le::Store32(entry + 12, length);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    return mbr;
}

uint16_t CardFormatter(DD_Handle* handle, const char* label, uint16_t mode)
{
    if (handle == nullptr || (mode != kFormatWrite && mode != kFormatVerify))
        return kFormatBadParameters;
    DWORD sectors = 0, eraseSectors = 0;
    WORD cylinders = 0, heads = 0, bytesPerSector = 0, sectorsPerTrack = 0, cSize = 0;
    BYTE readBlockLength = 0, cSizeMult = 0, reserved8[8], reserved40[40];
    if (const DWORD rc = DDIdentify(&sectors, &eraseSectors, &cylinders, &heads, &bytesPerSector, &sectorsPerTrack,
                                    &readBlockLength, &cSize, &cSizeMult, reserved8, reserved40, handle))
        return uint16_t(rc);
    std::array<char, 11> labelField;
    if (const uint16_t rc = LabelField(label, &labelField))
        return rc;
    FormatPlan plan;
    if (const uint16_t rc = PlanFormat(sectors, &plan))
        return rc;
    const std::array<uint8_t, 512> mbr = MasterBootRecord(plan);

    if (mode == kFormatVerify) {
        std::array<uint8_t, 512> card{};
        if (const DWORD rc = DDReadPT(card.data(), 1, 0, handle))
            return uint16_t(rc);
        const auto differs = [&](size_t from, size_t to) {
            return std::memcmp(&card[from], &mbr[from], to - from + 1) != 0;
        };
        uint16_t bits = 0;
        if (differs(446, 446))
            bits |= 0x08;
        if (differs(449, 449) || differs(450, 451) || differs(453, 453) || differs(454, 455))
            bits |= 0x04;
        if (differs(452, 452))
            bits |= 0x10;
        if (differs(456, 459))
            bits |= 0x01;
        if (differs(460, 463))
            bits |= 0x02;
        // Entries 2 to 4 must be all zero, as in the record built here.
        for (size_t i = 462; i <= 509; ++i)
            bits |= card[i] != 0 ? 0x20 : 0;
        return bits == 0 ? 0 : uint16_t(kFormatVerifyDiffers | bits);
    }

    // The whole system area, from the master boot record to the end of the root directory, is made
    // in memory and written once in chunks of a cluster.
    const uint32_t total = plan.DataStart();
    std::vector<uint8_t> area;
    try {
        // Zero is already the right content for whatever is not set below: free FAT entries,
        // unused directory entries and the remaining hidden sectors.
        area.assign(size_t(total) * kSector, 0);
    } catch (const std::bad_alloc&) {
        return kFormatOutOfMemory;
    }
    std::memcpy(&area[0], mbr.data(), kSector);
    const uint32_t boot = plan.hiddenSectors;
    const std::array<uint8_t, 512> bootSector = BootSector(plan, labelField);
    std::memcpy(&area[size_t(boot) * kSector], bootSector.data(), kSector);
    for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* fat = &area[(size_t(boot) + 1 + size_t(copy) * plan.sectorsPerFat) * kSector];
        // The two reserved entries take 24 bits in FAT12 and 32 in FAT16, so one pattern cut to
        // length serves both. Its first byte repeats the media byte of the boot sector.
        const uint8_t head[4] = {0xF8, 0xFF, 0xFF, 0xFF};
        std::memcpy(fat, head, plan.fat12 ? 3 : 4);
    }
    if (label != nullptr && label[0] != 0) {
        uint8_t* root = &area[(size_t(boot) + 1 + 2 * size_t(plan.sectorsPerFat)) * kSector];
        std::memcpy(root, labelField.data(), 11);
        root[11] = 0x28; // volume label, archive
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        le::Store16(root + 22, uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2));
        le::Store16(root + 24, uint16_t((local.tm_year + 1900 - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday));
    }
    // The data start is a multiple of the boundary unit, and that of the cluster size, so 96
    // sectors at 32 per cluster take three full writes. A failed write leaves the earlier chunks
    // on the card.
    for (uint32_t first = 0; first < total; first += plan.sectorsPerCluster) {
        const uint32_t count = std::min<uint32_t>(plan.sectorsPerCluster, total - first);
        if (const DWORD rc = DDWritePT(&area[size_t(first) * kSector], WORD(count), first, handle))
            return uint16_t(rc);
    }
    return 0;
}

} // namespace cardplug
