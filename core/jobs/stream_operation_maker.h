// Creates the rip and conversion operations of the audio stream processor by their factory ordinals.
// Tests put a maker of their own in its place.
#pragma once

#include <functional>

#include "asp_operation.h"

namespace zov {

enum StreamOperationOrdinal : int {
    kAspCdRipper = 2,
    kAspMp3Converter = 3,
    kAspMp3Importer = 8,
    kAspWaveConverter = 9,
};

using StreamOperationMaker = std::function<HRESULT(int ordinal, IAspOperation** out)>;

// A new operation with one reference; E_FAIL when the module or the export is missing.
HRESULT CreateStreamOperation(int ordinal, IAspOperation** out);
// An empty maker restores the module's factories.
void UseStreamOperationMaker(StreamOperationMaker maker);

}  // namespace zov
