// Which of the kit's two pinned faces draws a requested font: the fixed-pitch one or the proportional one.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace platform::gdi {

// True when the font is drawn with the fixed-pitch face. As the system's font mapper weighs them: a
// FIXED_PITCH request wins over the face name, a known face name keeps its own pitch (VARIABLE_PITCH does
// not make a fixed face proportional), and an unknown or empty name falls to the family (FF_MODERN is
// the fixed-pitch family).
bool DrawsFixedPitch(const LOGFONTA& log);

}  // namespace platform::gdi
