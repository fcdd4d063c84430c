// The CD drive manager: finds every CD drive that ASPI reaches, identifies it with INQUIRY, chooses the
// command that reads its CD-DA sectors, keeps one record per drive with its disc's table of contents,
// reads and selects its block length, reads CD-TEXT, and ties a drive letter (MCI) to a scanned drive
// by comparing tables of contents. GUI thread only; each request blocks for up to 3.5 s per try.
#pragma once

#include "app/cd/drive/cd_drive_info.h"
#include "app/cd/drive/cddb_track_text.h"
#include "platform/aspi/aspi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCDDriveManager {
public:
    // Scans once; drives attached later are not seen.
    CCDDriveManager();
    virtual ~CCDDriveManager();
    CCDDriveManager(const CCDDriveManager&) = delete;
    CCDDriveManager& operator=(const CCDDriveManager&) = delete;

    int ScanDrives();
    // The adapter count, or -1 when ASPI reports anything but success.
    static int GetAdapterCount();
    // The peripheral device type (0 when the request failed); the text (vendor and product, up to 24
    // characters) and the version byte only on success.
    static int Inquiry(int adapter, int target, int lun, std::string* text, int* version);
    // Sends one prepared request with up to `tries` tries.
    static bool ExecuteSrb(SRB_ExecSCSICmd* request, int tries);

    bool GetBlockLength(const CDDriveInfo& drive, int* density, int* blockLength);
    bool SetBlockLength(const CDDriveInfo& drive, int density, int blockLength);

    bool ReadToc(CDDriveInfo& drive);
    // Builds the record's TOC entries from a READ TOC answer of `size` bytes; answers the descriptor count.
    int ParseTocDescriptors(const uint8_t* answer, size_t size, CDDriveInfo& drive);
    bool ReadFirstLeadOut(const CDDriveInfo& drive, int* m, int* s, int* f);
    // True when the command succeeded and CD-TEXT was found; also refreshes the disc text cache.
    bool ReadCdText(const CDDriveInfo& drive, std::vector<CDDBTrackText>* texts);
    static bool GetMciToc(const char* driveText, std::vector<MciTrackLength>* tracks);
    static int TocDiffers(const std::vector<MciTrackLength>& mci, const std::vector<TocEntry>& toc);
    // The scanned drive whose disc matches the MCI table of contents of the letter (the first character
    // of `driveText`), or null.
    CDDriveInfo* FindDriveByLetter(const char* driveText);

    size_t DriveCount() const { return drives_.size(); }
    CDDriveInfo* Drive(size_t index) { return index < drives_.size() ? &drives_[index] : nullptr; }

private:
    std::vector<CDDriveInfo> drives_;
};

// CD-TEXT packs (a READ TOC format 5 answer, header included) into disc-text records; false when no
// pack of the disc's first title is found.
bool ParseCdTextPacks(const uint8_t* buffer, size_t size, std::vector<CDDBTrackText>* texts);
