// The unit factory: a unit of the class behind a unit type, or none for a type it does not make.
#pragma once

#include <functional>
#include <memory>

#include "stream/engine/aspu.h"

std::unique_ptr<CAspu> CreateAspu(int type);

// Test aid: while set, the factory asks this maker first; a null answer falls through to the real units.
using AspuMaker = std::function<std::unique_ptr<CAspu>(int type)>;
void SetAspuMakerForTesting(AspuMaker maker);

// Test aid: while set, `made` hears of every unit the factory made and `gone` of every unit a graph is
// about to free (while the unit is still whole), so that a test can follow the units' threads.
struct AspuWatchers {
    std::function<void(CAspu*)> made;
    std::function<void(CAspu*)> gone;
};
void SetAspuWatchersForTesting(AspuWatchers watchers);
// The graph, before it frees or gives up a unit.
void AspuGoing(CAspu* unit);
