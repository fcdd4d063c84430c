// The syntax around the channel elements: the ADTS header, data stream elements, fill elements
// and program configuration elements.
#pragma once

#include "codecs/common/bit_reader.h"

namespace codecs::aac {

// Skips an ADTS header at the reader's position (after byte alignment) when one is there;
// without the syncword the reader is left where it was.
void SkipAdtsHeader(BitReader& reader);

// Reads and drops a data stream element (after its identifier).
void SkipDataStreamElement(BitReader& reader);

// Reads and drops a fill element (after its identifier).
void SkipFillElement(BitReader& reader);

struct ProgramConfigEntry {
    bool isPair = false;
    int tag = 0;
};

struct ProgramConfig {
    int tag = 0;
    int objectType = 0;
    int samplingIndex = 0;
    int frontCount = 0, sideCount = 0, backCount = 0, lfeCount = 0;
    ProgramConfigEntry front[15], side[15], back[15], lfe[3];
    bool mixdown = false;  // a mono, stereo or matrix mixdown is declared
};

// Reads a program configuration element (after its identifier); false when the reader ran out.
bool ReadProgramConfig(BitReader& reader, ProgramConfig* config);

}  // namespace codecs::aac
