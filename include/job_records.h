// The records a rip or an import job is handed: the picture files to embed in the content file, the CD
// settings and what the main program's CD code prepared for a rip.
#pragma once

#include <cstdint>

// Paths of the picture files to embed, in order.
struct EmbeddedFileList {
    int32_t count = 0;
    const char* const* paths = nullptr;
};

// The main program's CD settings; handed on whole to the rip operation.
struct CdRipSettings {
    enum : int32_t { kBitRate = 0, kFramesPerRead = 1, kReadPause = 2, kDriveValues = 3, kCount = 13 };
    int32_t values[kCount] = {128000, 25, 0};
};

// One track of a rip record: eleven values; 1 is the first sector, 5 the last one, 9 the de-emphasis flag.
struct TrackRipEntry {
    int32_t values[11] = {};
};

// What a rip reads: the drive's four address values, then the track table.
struct TrackRipRecord {
    int32_t hostAdapter = 0;
    int32_t target = 0;
    int32_t lun = 0;
    int32_t readCommand = 0;
    int32_t reserved[2] = {};
    const TrackRipEntry* tracks = nullptr;
    int32_t trackCount = 0;  // entries in `tracks`
};
