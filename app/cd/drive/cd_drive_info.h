// One CD drive found over ASPI and the audio tracks of its disc.
#pragma once

#include <cstdint>
#include <vector>

// One audio track of a drive's table of contents.
struct TocEntry {
    int32_t trackNumber = 0;
    int32_t startLba = 0;
    int32_t startM = 0;
    int32_t startS = 0;
    int32_t startF = 0;
    int32_t endLba = 0;    // the track's last sector
    int32_t endM = 0;
    int32_t endS = 0;
    int32_t endF = 0;
    int32_t preEmphasis = 0;
    int32_t spare = 0;
};

// Read commands (operation codes) for CD-DA sectors.
constexpr int32_t kReadCd = 0xBE;
constexpr int32_t kReadCdMsf = 0xB9;
constexpr int32_t kVendorCdDaRead = 0xD8;
constexpr int32_t kRead10 = 0x28;

struct CDDriveInfo {
    int32_t hostAdapter = 0;
    int32_t target = 0;
    int32_t lun = 0;
    int32_t readCommand = kReadCd;
    int32_t readFlag = 1;          // 0 when the drive reports INQUIRY version 0
    std::vector<TocEntry> tocEntries;
    int32_t tocDataLength = 0;
    int32_t trackCount = 0;        // descriptors without the lead-out, of the last READ TOC
    int32_t densityCode = 0;       // to select before reading: 0x82 or 0
    int32_t blockLength = 2048;    // to select before reading: 2352 or 2048
};

// One row of the table of contents that MCI reports.
struct MciTrackLength {
    int32_t track = 0;
    int32_t lengthMs = 0;
};
