/*
 * Computes tables up front so that decoding needs only array lookups: codeword index to tuple,
 * magnitude to its 4/3 power, scale factor to gain.
 */
#include "codecs/aac/decoder/decoding_tables.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace codecs::aac {

namespace {

std::unique_ptr<DecodingTables> BuildTables()
{
    auto t = std::make_unique<DecodingTables>();
    for (int b = kFirstSpectralBook; b <= kLastSpectralBook; ++b) {
        const SpectralCodebook& book = SpectralBook(b);
        t->spectral[b].Build(book.codes, book.lengths, book.size, static_cast<unsigned>(std::min(book.maxLength, 10)));
        for (int i = 0; i < book.size; ++i) {
            // Zeroed for each codeword, since all four entries are copied even for books of two
            // values.
            int values[4] = {};
            SpectralValues(book, i, values);
            for (int d = 0; d < 4; ++d)
                t->tuples[b][i][d] = static_cast<int8_t>(values[d]);
        }
    }
    t->scalefactor.Build(kScalefactorCodes, kScalefactorLengths, kScalefactorCodebookSize, 9);
    for (int q = 0; q <= kMaxQuantizedValue; ++q)
        t->power43[q] = static_cast<float>(std::pow(double(q), 4.0 / 3.0));
    // Four steps double the gain: s = 100 gives 1, s = 104 gives 2.
    for (int s = 0; s < kScalefactorCount; ++s)
        t->gain[s] = static_cast<float>(std::pow(2.0, 0.25 * (s - 100)));
    return t;
}

}  // namespace

const DecodingTables& SharedDecodingTables()
{
    // Initialised once, even if threads race on the first call.
    static const std::unique_ptr<DecodingTables> tables = BuildTables();
    return *tables;
}

}  // namespace codecs::aac
