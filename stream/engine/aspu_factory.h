// The unit factory: a unit of the class behind a unit type, or none for a type it does not make.
#pragma once

#include <functional>
#include <memory>

#include "stream/engine/aspu.h"

std::unique_ptr<CAspu> CreateAspu(int type);

// Test aid: while set, the factory asks this maker first; a null answer falls through to the real units.
using AspuMaker = std::function<std::unique_ptr<CAspu>(int type)>;
void SetAspuMakerForTesting(AspuMaker maker);
