// The random draws of the titles' shuffles: one generator for the process, seeded once (reseeding before
// every draw made every shuffle within one second the same). Tests replace the draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "content_model.h"

namespace zov {

// A number in 0..k-1, for k >= 1.
int32_t RandomBelow(int32_t k);

// Exchanges each a[i] (i from 1) with a[RandomBelow(i)]: a partner drawn from the places before it.
void RandomShuffle(std::vector<ITrack*>& order);

}  // namespace zov

// Replaces the draw (null: back to the process's generator).
__attribute__((visibility("default"))) void ZovCore_UseShuffleDraw(std::function<int32_t(int32_t)> draw);
