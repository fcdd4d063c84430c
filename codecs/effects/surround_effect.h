// Surround widener: the channel difference runs through a cascade of five first-order sections and is
// added to the left channel and taken from the right.
#pragma once

#include <array>

#include "codecs/effects/effect_block.h"

namespace codecs {

class SurroundEffect {
public:
    static constexpr int kFilterCount = 4;
    static constexpr int kDefaultFilter = 2;
    static constexpr int kSectionCount = 5;

    SurroundEffect() = default;

    // Selects coefficient set 0..3 (0 turns the widening off); another index is refused and the
    // current set stays.
    bool SelectFilter(int index);
    int Filter() const { return filter_; }

    void Apply(EffectBlock& left, EffectBlock& right);
    // The five sections in series on one block, each keeping its previous input and output.
    void RunFilter(const EffectBlock& in, EffectBlock& out);

private:
    struct SectionState {
        double previousIn = 0.0;
        double previousOut = 0.0;
    };

    int filter_ = kDefaultFilter;
    std::array<SectionState, kSectionCount> state_{};
    EffectBlock difference_{};
    EffectBlock shaped_{};
};

}  // namespace codecs
