// The tests that the page-sequence finders of titles and tracks share: a sequence's id and name are
// those of its controller, and it is active at a position inside its time window.
#pragma once

#include <cstdint>

#include "content_model.h"

namespace zov {

// Position -1 stands for "any time".
constexpr int32_t kAnyPosition = -1;

// True when the position is -1, or start <= position and (position < end or end is -1, open).
bool IsInTimeWindow(IPageSequence* sequence, int32_t position);
// A sequence without a controller never matches.
bool HasControllerKind(IPageSequence* sequence, int32_t kind);
bool HasControllerName(IPageSequence* sequence, const char* name);
// Menu controllers (kinds 0 and 1) are shown whatever the time.
bool IsMenu(IPageSequence* sequence);

}  // namespace zov
