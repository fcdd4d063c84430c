/*
 * Chooses a Huffman codebook for each band, counts the bits and produces the codewords. Costs come
 * from tables indexed by magnitudes, so bands can be priced without looking at signs. GreedyCount
 * decides band by band whether to continue the previous section, while MergingCount starts from
 * the cheapest books and joins neighbouring sections as long as the total falls. Both leave their
 * choice in sectionBooks, which GenerateCodewords then follows, so a count has to come before it.
 * Intensity bands keep the book they came with and add no spectral bits.
 */
#include "codecs/aac/encoder/noiseless_coding.h"

#include <algorithm>
#include <array>

#include "codecs/aac/encoder/codebook_access.h"
#include "codecs/aac/encoder/quantiser.h"

namespace aacenc {
namespace {

// Per-tuple costs derived from the standard's codeword lengths by the cost rules: signed books
// charge the longest codeword over the sign combinations, unsigned books the codeword plus signs.
struct CostTables {
    // Magnitudes 2, 0, 1, 1 are found at 54 + 0 + 3 + 1 = 58.
    int quad[4][81];   // books 1..4, magnitudes 0..2 as 27w + 9x + 3y + z
    int pair[7][289];  // books 5..11, magnitudes 0..16 as 17y + z
};

const int kLargestValue[12] = {0, 1, 1, 2, 2, 4, 4, 7, 7, 12, 12, 16};

// Values must lie in -1 to 1, which gives 0 to 80; four zeros give 40.
int SignedQuadIndex(int w, int x, int y, int z) { return 27 * (w + 1) + 9 * (x + 1) + 3 * (y + 1) + (z + 1); }

// For the signed books 1, 2, 5 and 6 a cost is an upper bound, because the longest codeword over
// all sign patterns is taken. For the unsigned books it is exact apart from escape sequences,
// which BandCosts adds itself.
CostTables BuildCostTables()
{
    CostTables t{};
    for (int m = 0; m < 81; ++m) {
        int mag[4] = {m / 27, (m / 9) % 3, (m / 3) % 3, m % 3};
        int nonzero = 0;
        bool fitsSigned = true;
        for (int v : mag) {
            nonzero += v != 0;
            fitsSigned = fitsSigned && v <= 1;
        }
        for (int book = 1; book <= 2; ++book) {
            int worst = kNoCost;
            // A magnitude of 2 does not exist in books 1 and 2, so such a tuple stays at kNoCost.
            if (fitsSigned) {
                worst = 0;
                for (int s = 0; s < 16; ++s) {
                    int v[4];
                    for (int k = 0; k < 4; ++k)
                        v[k] = (s >> k) & 1 ? -mag[k] : mag[k];
                    worst = std::max(worst, SpectralCodeword(book, SignedQuadIndex(v[0], v[1], v[2], v[3])).length);
                }
            }
            t.quad[book - 1][m] = worst;
        }
        for (int book = 3; book <= 4; ++book)
            t.quad[book - 1][m] = SpectralCodeword(book, m).length + nonzero;
    }
    for (int y = 0; y <= 16; ++y) {
        for (int z = 0; z <= 16; ++z) {
            int nonzero = (y != 0) + (z != 0);
            for (int book = 5; book <= 11; ++book) {
                int lim = kLargestValue[book];
                int cost = kNoCost;
                if (y <= lim && z <= lim) {
                    if (book <= 6) {
                        cost = 0;
                        for (int s = 0; s < 4; ++s) {
                            // Books 5 and 6 hold values from -4 to 4, shifted by 4 to form an
                            // index from 0 to 80.
                            int vy = s & 1 ? -y : y, vz = s & 2 ? -z : z;
                            cost = std::max(cost, SpectralCodeword(book, 9 * (vy + 4) + (vz + 4)).length);
                        }
                    } else {
                        // The index base is one more than the book's largest value: in book 7 the
                        // pair 3, 5 is 8 * 3 + 5 = 29.
                        int mod = lim + 1;
                        cost = SpectralCodeword(book, mod * y + z).length + nonzero;
                    }
                }
                t.pair[book - 5][17 * y + z] = cost;
            }
        }
    }
    return t;
}

const CostTables& Tables()
{
    static const CostTables tables = BuildCostTables();
    return tables;
}

int EscapeBits(int m)
{
    if (m < 16)
        return 0;
    // n is the position of the highest set bit. For m = 100 it is 6, and the escape takes 9 bits:
    // two ones, a zero and six low bits.
    int n = 31 - __builtin_clz(static_cast<unsigned>(m));
    return 2 * n - 3;
}

// Gives the lowest book that can hold the peak. Higher-numbered books can hold it too, so callers
// search upwards from here.
int FirstCandidate(int peak)
{
    if (peak <= 0)
        return 0;
    if (peak == 1)
        return 1;
    if (peak == 2)
        return 3;
    if (peak <= 4)
        return 5;
    if (peak <= 7)
        return 7;
    if (peak <= 12)
        return 9;
    return 11;
}

struct SectionConstants {
    int lengthBits;   // L
    int escape;       // E
    int header;       // H
    int penaltyRun;   // R
};

SectionConstants ConstantsFor(int windowSequence)
{
    // The header is the 4-bit book number plus one length field, and the penalty run is one less
    // than the escape value.
    if (windowSequence == kEightShort)
        return {3, 7, 7, 6};
    return {5, 31, 9, 30};
}

// Largest magnitude of a band, scanned so that a table index can never exceed its codebook.
int PeakOf(const EncoderChannel& ch, const QuantisedLines& lines, int band)
{
    int p = 0;
    for (int i = ch.bandOffsets[band]; i < ch.bandOffsets[band + 1]; ++i)
        p = std::max(p, lines.q[i]);
    return p;
}

}  // namespace

// Fills entries 0 to 11 only. The peak must be the band's real maximum, since it alone keeps table
// indices in range.
void BandCosts(const int* q, int n, int peak, int* costs)
{
    for (int b = 0; b < 12; ++b)
        costs[b] = kNoCost;
    // An all-zero band is free in book 0 and closed to the others, so it cannot be drawn into a
    // neighbour's section.
    if (peak <= 0) {
        costs[0] = 0;
        return;
    }
    const CostTables& t = Tables();
    const int first = FirstCandidate(peak);
    // Books 1 to 4 take four lines at a time and are reached only with a peak of 2 or less, so the
    // index stays below 81.
    if (first <= 4) {
        int c[4] = {0, 0, 0, 0};
        for (int i = 0; i + 3 < n; i += 4) {
            int idx = 27 * q[i] + 9 * q[i + 1] + 3 * q[i + 2] + q[i + 3];
            for (int b = first; b <= 4; ++b)
                c[b - 1] += t.quad[b - 1][idx];
        }
        // Several kNoCost entries may have been summed; the cap brings them back to the one value
        // that callers test for.
        for (int b = first; b <= 4; ++b)
            costs[b] = std::min(c[b - 1], kNoCost);
    }
    const int pairFirst = std::max(first, 5);
    int c[7] = {0, 0, 0, 0, 0, 0, 0};
    int escapes = 0;
    for (int i = 0; i + 1 < n; i += 2) {
        int y = q[i], z = q[i + 1];
        escapes += EscapeBits(y) + EscapeBits(z);
        // In book 11 the value 16 announces an escape sequence, so larger magnitudes share its
        // entry and their extra bits are added separately.
        int idx = 17 * std::min(y, 16) + std::min(z, 16);
        for (int b = pairFirst; b <= 11; ++b)
            c[b - 5] += t.pair[b - 5][idx];
    }
    for (int b = pairFirst; b <= 11; ++b)
        costs[b] = std::min(c[b - 5], kNoCost);
    costs[11] += escapes;
}

// Ties go to the lower book number, since only a strictly smaller cost replaces the choice.
int CheapestBook(const int* costs, int peak, int* cost)
{
    int best = FirstCandidate(peak);
    for (int b = best + 1; b <= 11; ++b)
        if (costs[b] < costs[best])
            best = b;
    *cost = costs[best];
    return best;
}

int SectionDataBits(const EncoderChannel& ch)
{
    const SectionConstants k = ConstantsFor(ch.windowSequence);
    int bits = 0;
    // A length field holding the escape value must be followed by another, even if that is 0: a
    // long-block run of 31 costs 4 + 5 * 2 = 14 bits.
    ForEachSection(ch, [&](int, int run) { bits += 4 + k.lengthBits * (run / k.escape + 1); });
    return bits;
}

int ScaleFactorBits(const EncoderChannel& ch)
{
    int bits = 0;
    ForEachScaleFactorDifference(ch, [&bits](int diff) {
        // The codebook ends at a difference of 60 either way. Larger ones are charged a growing
        // penalty, for example 19 + 2 * 3 = 25 bits for 63 or -63.
        if (diff < -60 || diff > 60)
            bits += 19 + 2 * (diff < 0 ? -diff - 60 : diff - 60);
        else
            bits += ScaleFactorCodeword(diff + 60).length;
    });
    return bits;
}

int GreedyCount(EncoderChannel& ch, const QuantisedLines& lines)
{
    const SectionConstants k = ConstantsFor(ch.windowSequence);
    int total = 0;
    int costs[12];
    for (int g = 0; g < ch.groupCount; ++g) {
        // Sections do not run across groups, so each group starts without a previous book.
        int prev = -1, run = 0;
        for (int j = 0; j < ch.maxSfb; ++j) {
            const int band = g * ch.maxSfb + j;
            const int from = ch.bandOffsets[band];
            const bool intensity = IsIntensity(ch.sectionBooks[band]);
            // An intensity band is priced like an all-zero band, which ends a run of spectral
            // bands.
            const int peak = intensity ? 0 : PeakOf(ch, lines, band);
            BandCosts(lines.q + from, ch.bandOffsets[band + 1] - from, peak, costs);
            int cost;
            int book = CheapestBook(costs, peak, &cost);
            if (prev >= 0 && costs[prev] < kNoCost) {
                // Staying in the section saves a header. In a long block, if the best book costs
                // 40 and the previous one 46, then 46 - 9 = 37 wins and the previous book is kept.
                // The extra length field is charged once, when the section already has 31 long or
                // 7 short bands.
                int cont = costs[prev] - k.header + (run == k.penaltyRun ? k.lengthBits : 0);
                if (cont < cost) {
                    book = prev;
                    cost = costs[prev];
                }
            }
            run = book == prev ? run + 1 : 0;
            prev = book;
            // Takes the spectral cost without the saved header, because SectionDataBits counts the
            // sections below.
            total += cost;
            if (!intensity)
                ch.sectionBooks[band] = book;
        }
    }
    ChooseGlobalGain(ch);
    const int side = SectionDataBits(ch) + ScaleFactorBits(ch);
    ch.sideBits = side;
    return total + side;
}

namespace {

struct Section {
    int first;  // band index in the group
    int count;
    int book;
    int cost[16];  // summed costs per book; kNoCost where a band cannot take it
};

// Section bits as used while merging. A long-block run of 31 gives 9 + 5 = 14, the same as
// SectionDataBits.
int EstimateSections(const EncoderChannel& ch, const SectionConstants& k)
{
    int sections = 0, escapes = 0;
    ForEachSection(ch, [&](int, int run) {
        ++sections;
        escapes += (run - 1) / (k.escape - 1);
    });
    return k.header * sections + k.lengthBits * escapes;
}

// A book that either section cannot use stays closed for the merged section.
void CombineCosts(Section& into, const Section& from)
{
    for (int b = 0; b < 16; ++b)
        into.cost[b] = (into.cost[b] >= kNoCost || from.cost[b] >= kNoCost) ? kNoCost : into.cost[b] + from.cost[b];
}

}  // namespace

int MergingCount(EncoderChannel& ch, const QuantisedLines& lines)
{
    const SectionConstants k = ConstantsFor(ch.windowSequence);
    // bandCost keeps every band's price in every book, and recorded the price of the book it uses
    // now. Both are per thread, so parallel calls do not share them.
    static thread_local int bandCost[kMaxBands][16];
    static thread_local int recorded[kMaxBands];
    int total = 0;
    for (int band = 0; band < ch.bandCount; ++band) {
        int* c = bandCost[band];
        std::fill(c, c + 16, kNoCost);
        if (IsIntensity(ch.sectionBooks[band])) {
            // Only its own book is open to an intensity band, at no spectral cost.
            c[ch.sectionBooks[band]] = 0;
            recorded[band] = 0;
            continue;
        }
        const int from = ch.bandOffsets[band];
        const int peak = PeakOf(ch, lines, band);
        BandCosts(lines.q + from, ch.bandOffsets[band + 1] - from, peak, c);
        int cost;
        ch.sectionBooks[band] = CheapestBook(c, peak, &cost);
        recorded[band] = cost;
        total += cost;
    }
    int estimate = EstimateSections(ch, k);
    int current = total + estimate;

    Section list[kMaxBands];
    for (int g = 0; g < ch.groupCount; ++g) {
        int* books = ch.sectionBooks + g * ch.maxSfb;
        const int base = g * ch.maxSfb;
        bool lowered = true;
        // Every accepted merge strictly lowers the total, so the passes come to an end.
        while (lowered) {
            lowered = false;
            int n = 0;
            for (int j = 0; j < ch.maxSfb;) {
                Section& s = list[n++];
                s.first = j;
                s.book = books[j];
                s.count = 0;
                std::copy(bandCost[base + j], bandCost[base + j] + 16, s.cost);
                for (; j < ch.maxSfb && books[j] == s.book; ++j) {
                    if (s.count) {
                        Section one{};
                        std::copy(bandCost[base + j], bandCost[base + j] + 16, one.cost);
                        CombineCosts(s, one);
                    }
                    ++s.count;
                }
            }
            int i = 0;
            while (i + 1 < n) {
                Section& a = list[i];
                Section& b = list[i + 1];
                // Zero and intensity sections are never merged: their bands are open to no other
                // book.
                if (a.book == kZeroBook || b.book == kZeroBook || IsIntensity(a.book) || IsIntensity(b.book)) {
                    ++i;
                    continue;
                }
                Section merged = a;
                CombineCosts(merged, b);
                int best = -1;
                for (int book = 1; book <= 11; ++book)
                    if (merged.cost[book] < kNoCost && (best < 0 || merged.cost[book] < merged.cost[best]))
                        best = book;
                if (best < 0) {
                    ++i;
                    continue;
                }
                int oldCost = 0;
                for (int j = a.first; j < b.first + b.count; ++j) {
                    oldCost += recorded[base + j];
                    // The trial is written straight into the channel record, because
                    // EstimateSections reads the books from there.
                    books[j] = best;
                }
                int trial = EstimateSections(ch, k);
                // With current 200, of which 27 for sections, old costs of 90, a merged cost of 95
                // and a new estimate of 18, the total is 173 - 90 + 95 + 18 = 196, and the merge
                // is kept.
                int newTotal = (current - estimate) - oldCost + merged.cost[best] + trial;
                if (newTotal < current) {
                    // Has to happen before the list is changed, as a and b refer to entries in it.
                    for (int j = a.first; j < b.first + b.count; ++j)
                        recorded[base + j] = bandCost[base + j][best];
                    merged.book = best;
                    merged.count = a.count + b.count;
                    current = newTotal;
                    estimate = trial;
                    lowered = true;
                    // Absorb neighbours that already use the merged book.
                    int at = i;
                    list[at] = merged;
                    int removeFrom = i + 1, removeCount = 1;
                    // The neighbour's books and recorded costs already match, so only the list
                    // entries are joined.
                    if (i + 2 < n && list[i + 2].book == best) {
                        CombineCosts(list[at], list[i + 2]);
                        list[at].count += list[i + 2].count;
                        ++removeCount;
                    }
                    for (int m = removeFrom; m + removeCount < n; ++m)
                        list[m] = list[m + removeCount];
                    n -= removeCount;
                    if (at > 0 && list[at - 1].book == best) {
                        Section& p = list[at - 1];
                        CombineCosts(p, list[at]);
                        p.count += list[at].count;
                        for (int m = at; m + 1 < n; ++m)
                            list[m] = list[m + 1];
                        --n;
                        --at;
                    }
                    // The section count changes after absorbing; keep the estimate exact.
                    estimate = EstimateSections(ch, k);
                    int spectral = 0;
                    for (int band = 0; band < ch.bandCount; ++band)
                        spectral += recorded[band];
                    current = spectral + estimate;
                    // Moves past the merged section; joining it with the next one is left to the
                    // following pass.
                    i = at + 1;
                } else {
                    // Undoes the trial. Each section had a single book, so its list entry is
                    // enough to restore it.
                    for (int j = 0; j < a.count; ++j)
                        books[a.first + j] = a.book;
                    for (int j = 0; j < b.count; ++j)
                        books[b.first + j] = b.book;
                    ++i;
                }
            }
        }
    }
    ChooseGlobalGain(ch);
    const int scale = ScaleFactorBits(ch);
    ch.sideBits = SectionDataBits(ch) + scale;
    // The returned total contains the section bits from EstimateSections, while sideBits holds
    // those from SectionDataBits.
    return current + scale;
}

void AppendBandCodewords(EncoderChannel& ch, const QuantisedLines& lines, int band)
{
    const int book = ch.sectionBooks[band];
    if (book == kZeroBook || IsIntensity(book))
        return;
    const int from = ch.bandOffsets[band], to = ch.bandOffsets[band + 1];
    auto push = [&](uint32_t value, int length) {
        // 1024 lines need at most 512 pair codewords and 1024 escapes, well below the limit.
        if (ch.codewordCount < kMaxCodewords) {
            ch.codewordValues[ch.codewordCount] = value;
            ch.codewordLengths[ch.codewordCount] = length;
            ++ch.codewordCount;
        }
    };
    auto signedValue = [&](int i) { return lines.negative[i] ? -lines.q[i] : lines.q[i]; };
    // Unsigned books: the codeword, then one sign bit per nonzero value (1 for negative).
    auto withSigns = [&](Codeword c, int first, int count) {
        uint32_t value = c.code;
        int length = c.length;
        for (int k = first; k < first + count; ++k) {
            if (lines.q[k]) {
                value = (value << 1) | (lines.negative[k] ? 1u : 0u);
                ++length;
            }
        }
        push(value, length);
    };
    if (book <= 4) {
        for (int i = from; i + 3 < to; i += 4) {
            if (book <= 2) {
                Codeword c = SpectralCodeword(book, SignedQuadIndex(signedValue(i), signedValue(i + 1),
                                                                     signedValue(i + 2), signedValue(i + 3)));
                push(c.code, c.length);
            } else {
                withSigns(SpectralCodeword(book, 27 * lines.q[i] + 9 * lines.q[i + 1] + 3 * lines.q[i + 2] +
                                                     lines.q[i + 3]),
                          i, 4);
            }
        }
        return;
    }
    for (int i = from; i + 1 < to; i += 2) {
        if (book <= 6) {
            Codeword c = SpectralCodeword(book, 9 * (signedValue(i) + 4) + (signedValue(i + 1) + 4));
            push(c.code, c.length);
            continue;
        }
        const int mod = kLargestValue[book] + 1;
        const int y = std::min(lines.q[i], 16), z = std::min(lines.q[i + 1], 16);
        withSigns(SpectralCodeword(book, mod * y + z), i, 2);
        // Escapes follow the codeword and both sign bits, first line first. For m = 100 the prefix
        // is 110 and the low bits are 100100 (36), together 9 bits.
        if (book == kEscapeBook) {
            for (int k = 0; k < 2; ++k) {
                int m = lines.q[i + k];
                if (m < 16)
                    continue;
                int n = 31 - __builtin_clz(static_cast<unsigned>(m));
                uint32_t prefix = ((1u << (n - 4)) - 1) << 1;  // n - 4 ones and a zero
                push((prefix << n) | (static_cast<uint32_t>(m) & ((1u << n) - 1)), 2 * n - 3);
            }
        }
    }
}

void GenerateCodewords(EncoderChannel& ch, const QuantisedLines& lines)
{
    ch.codewordCount = 0;
    for (int band = 0; band < ch.bandCount; ++band)
        AppendBandCodewords(ch, lines, band);
}

// Adds up the real lengths, which can be less than the count used for choosing books, since that
// assumed the worst signs.
int CodewordBits(const EncoderChannel& ch)
{
    int bits = 0;
    for (int i = 0; i < ch.codewordCount; ++i)
        bits += ch.codewordLengths[i];
    return bits;
}

}  // namespace aacenc
