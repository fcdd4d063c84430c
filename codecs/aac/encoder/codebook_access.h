// The encoder's view of the standard's Huffman codebooks (held once, in the shared AAC tables).
#pragma once

#include <cstdint>

namespace aacenc {

struct Codeword {
    uint32_t code;
    int length;
};

// Spectral codebooks 1..11 by the standard's codeword index.
Codeword SpectralCodeword(int book, int index);
// Scale-factor codebook by difference + 60 (0 .. 120).
Codeword ScaleFactorCodeword(int index);

}  // namespace aacenc
