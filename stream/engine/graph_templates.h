// The graph templates: which units a graph has and which buffers join them. A row is {unit type, input
// buffer numbers 1-4, output buffer numbers 1-4}; buffer numbers count from 1 and 0 ends a list; a row
// of type 0 ends the table.
#pragma once

#include <cstdint>

enum GraphType : int {
    kGraphCdRip = 10,
    kGraphCdPlay = 20,
    kGraphZovAacPlay = 30,
    kGraphMp3Convert = 50,
    kGraphSdCardPlay = 80,
    kGraphPushPlay = 90,
    kGraphMp3Import = 110,
    kGraphZovMp3Play = 120,
    kGraphWaveConvert = 150,
};

struct GraphTemplateRow {
    int32_t type;
    int32_t inputs[4];
    int32_t outputs[4];
};

// The rows of a graph type's template, ended by a type-0 row; null for a type outside the table.
const GraphTemplateRow* GraphTemplateFor(int graphType);
