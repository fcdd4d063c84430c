// The MCI "cdaudio" device as the CDDB client and the control use it: open a drive's device, read its
// table of contents, close it. The default goes through mciSendCommand; tests may install a double.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cddb {

// A table of contents as frame addresses (75 a second) counted from the disc's start, 150 frames of
// lead-in included: each audio track's start, then the lead-out.
struct DiscToc {
    std::vector<uint32_t> trackStarts;
    uint32_t leadOut = 0;
};

class CdAudioDevice {
public:
    virtual ~CdAudioDevice() = default;
    // MCI_OPEN of a "cdaudio" device on the drive ("D:"), shareable, waiting: 0 and the device id, or the
    // MCI error number.
    virtual uint32_t Open(const std::string& drive, uint32_t* deviceId) = 0;
    virtual void Close(uint32_t deviceId) = 0;
    // The table of contents of the disc in an open device; false without a disc or without audio tracks.
    virtual bool ReadToc(uint32_t deviceId, DiscToc* toc) = 0;
};

// The installed device access (null restores the default); not owned.
void SetCdAudioDevice(CdAudioDevice* device);
CdAudioDevice& GetCdAudioDevice();

}  // namespace cddb
