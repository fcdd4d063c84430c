/*
 * Looks up a codeword together with its length in the shared AAC tables; an index outside the
 * codebook gives length 0, so it adds no bits to a count.
 */
#include "codecs/aac/encoder/codebook_access.h"

#include "codecs/aac/common/huffman_codebooks.h"

namespace aacenc {

Codeword SpectralCodeword(int book, int index)
{
    const codecs::aac::SpectralCodebook& b = codecs::aac::SpectralBook(book);
    if (index < 0 || index >= b.size)
        return {0, 0};
    return {b.codes[index], b.lengths[index]};
}

Codeword ScaleFactorCodeword(int index)
{
    if (index < 0 || index >= codecs::aac::kScalefactorCodebookSize)
        return {0, 0};
    return {codecs::aac::kScalefactorCodes[index], codecs::aac::kScalefactorLengths[index]};
}

}  // namespace aacenc
