/*
 * Draws the numbers for shuffling from one shared generator, or from a replacement function while
 * one is set.
 */
#include "core/title/shuffle_random.h"

#include <random>
#include <utility>

namespace zov {
namespace {

std::function<int32_t(int32_t)>& Override()
{
    static std::function<int32_t(int32_t)> draw;
    return draw;
}

std::mt19937& Generator()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

int32_t RandomBelow(int32_t k)
{
    if (k <= 1)
        return 0;
    // The remainder brings a large draw into range: 7 with k = 3 gives 1.
    if (Override())
        return Override()(k) % k;
    return std::uniform_int_distribution<int32_t>(0, k - 1)(Generator());
}

void RandomShuffle(std::vector<ITrack*>& order)
{
    // The partner is never i itself, so two tracks always change places.
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[static_cast<size_t>(RandomBelow(static_cast<int32_t>(i)))]);
}

}  // namespace zov

void ZovCore_UseShuffleDraw(std::function<int32_t(int32_t)> draw)
{
    zov::Override() = std::move(draw);
}
