// The polyphase synthesis window of the MPEG audio standard.
#pragma once

namespace mp3 {

constexpr int kSynthesisWindowSize = 512;

// Fills D[0..511] with the standard's coefficients, rounded to the nine decimals it prints.
void BuildSynthesisWindow(double window[kSynthesisWindowSize]);

}  // namespace mp3
