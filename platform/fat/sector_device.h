// The sectors a FAT volume lives on: a card in the simulated reader, or a memory image (fuzzing, tests).
// Errors come back as the Win32 codes a file call reports for them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kernel/errors.h"

namespace scsi {
class SimCardReader;
}

namespace platform::fat {

constexpr uint32_t kSectorSize = 512;

class SectorDevice {
public:
    virtual ~SectorDevice() = default;
    virtual uint64_t SectorCount() const = 0;
    virtual DWORD Read(uint64_t first, uint32_t count, uint8_t* out) = 0;
    virtual DWORD Write(uint64_t first, uint32_t count, const uint8_t* in) = 0;
    // ERROR_SUCCESS while a medium is in, else ERROR_NOT_READY.
    virtual DWORD Ready() const = 0;
    virtual bool WriteProtected() const = 0;
    // Changes whenever another medium is inserted, so that a mounted file system is dropped.
    virtual uint32_t MediumGeneration() const = 0;
};

// Reads and writes go through the reader's card API, so its removal and write protection show.
std::shared_ptr<SectorDevice> MakeCardSectorDevice(std::shared_ptr<scsi::SimCardReader> reader);
// A device over bytes held in memory (a whole number of sectors is used; a short tail is ignored).
std::shared_ptr<SectorDevice> MakeMemorySectorDevice(std::vector<uint8_t> image);

}  // namespace platform::fat
