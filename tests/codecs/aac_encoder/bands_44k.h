// The scale-factor band offsets of 44.1 kHz (long and short windows) in the form the encoder's stages
// take them, for tests that lay out bands by hand.
#pragma once

namespace aacenc {

inline constexpr int kLong44[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,  64,  72,  80,  88,
                                  96,  108, 120, 132, 144, 160, 176, 196, 216, 240, 264, 292, 320, 352, 384, 416, 448,
                                  480, 512, 544, 576, 608, 640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 1024};
inline constexpr int kShort44[] = {0, 4, 8, 12, 16, 20, 28, 36, 44, 56, 68, 80, 96, 112, 128};

}  // namespace aacenc
