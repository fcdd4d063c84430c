#include "core/caraf/tick_ids.h"

#include <atomic>
#include <cstdio>

#include "platform/win32.h"

namespace caraf {

namespace {

// Shared by every source, so that two writers in the same millisecond do not meet either.
std::atomic<uint32_t> lastTick{0};
std::atomic<bool> anyIssued{false};

}  // namespace

TickIdSource::TickIdSource() : clock_([] { return static_cast<uint32_t>(timeGetTime()); }) {}

std::string TickIdSource::Next()
{
    const uint32_t now = clock_();
    uint32_t last = lastTick.load();
    uint32_t id = now;
    do {
        // Differences wrap with the 32-bit clock; a clock behind the last id still moves forward.
        id = (anyIssued.load() && static_cast<int32_t>(now - last) <= 0) ? last + 1 : now;
    } while (!lastTick.compare_exchange_weak(last, id));
    anyIssued.store(true);
    char text[9];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

}  // namespace caraf
