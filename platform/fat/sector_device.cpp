/*
 * Provides the sector storage beneath a FAT volume, in one form over a simulated card reader and
 * in another over a byte vector. Both answer with Win32 error codes, so the file system above need
 * not know which one it has. The card form passes calls on and translates their results, while the
 * memory form checks ranges itself and is always ready and writable.
 */
#include "platform/fat/sector_device.h"

#include <cstring>
#include <span>

#include "platform/scsi/sim_card_reader.h"

namespace platform::fat {
namespace {

DWORD ErrorFromCardIo(scsi::CardIo result) {
    switch (result) {
        case scsi::CardIo::Ok: return ERROR_SUCCESS;
        case scsi::CardIo::NoCard: return ERROR_NOT_READY;
        case scsi::CardIo::WriteProtected: return ERROR_WRITE_PROTECT;
        case scsi::CardIo::OutOfRange: return ERROR_SECTOR_NOT_FOUND;
        // Leaves the switch for the general device error below, which also catches a value not
        // listed here.
        case scsi::CardIo::IoError: break;
    }
    return ERROR_IO_DEVICE;
}

class CardSectorDevice : public SectorDevice {
public:
    explicit CardSectorDevice(std::shared_ptr<scsi::SimCardReader> reader) : reader_(std::move(reader)) {}
    uint64_t SectorCount() const override { return reader_->SectorCount(); }
    DWORD Read(uint64_t first, uint32_t count, uint8_t* out) override {
        // The span's length is in bytes: a count of 4 covers 2048. Widening to size_t first keeps
        // a large count from overflowing 32 bits.
        return ErrorFromCardIo(reader_->ReadSectors(first, count, std::span<uint8_t>(out, size_t{count} * kSectorSize)));
    }
    DWORD Write(uint64_t first, uint32_t count, const uint8_t* in) override {
        return ErrorFromCardIo(
            reader_->WriteSectors(first, count, std::span<const uint8_t>(in, size_t{count} * kSectorSize)));
    }
    DWORD Ready() const override { return reader_->Present() ? ERROR_SUCCESS : ERROR_NOT_READY; }
    bool WriteProtected() const override { return reader_->WriteProtected(); }
    // The reader's change count serves as the generation, so a swapped card shows as a different
    // number.
    uint32_t MediumGeneration() const override { return reader_->ChangeCount(); }

private:
    std::shared_ptr<scsi::SimCardReader> reader_;
};

class MemorySectorDevice : public SectorDevice {
public:
    explicit MemorySectorDevice(std::vector<uint8_t> image) : image_(std::move(image)) {
        // Integer division drops a partial last sector: 1300 / 512 is 2, so 1024 bytes are kept.
        image_.resize(image_.size() / kSectorSize * kSectorSize);
    }
    uint64_t SectorCount() const override { return image_.size() / kSectorSize; }
    DWORD Read(uint64_t first, uint32_t count, uint8_t* out) override {
        if (!InRange(first, count)) return ERROR_SECTOR_NOT_FOUND;
        std::memcpy(out, image_.data() + first * kSectorSize, size_t{count} * kSectorSize);
        return ERROR_SUCCESS;
    }
    DWORD Write(uint64_t first, uint32_t count, const uint8_t* in) override {
        if (!InRange(first, count)) return ERROR_SECTOR_NOT_FOUND;
        std::memcpy(image_.data() + first * kSectorSize, in, size_t{count} * kSectorSize);
        return ERROR_SUCCESS;
    }
    DWORD Ready() const override { return ERROR_SUCCESS; }
    bool WriteProtected() const override { return false; }
    // The image cannot be swapped for another medium, so the number stays constant.
    uint32_t MediumGeneration() const override { return 0; }

private:
    bool InRange(uint64_t first, uint32_t count) const {
        // Subtracting instead of adding first and count avoids wrap-around with a huge first. With
        // 10 sectors, first 8 and count 3 fail because 3 > 2; first 10 with count 0 passes.
        return first <= SectorCount() && count <= SectorCount() - first;
    }
    std::vector<uint8_t> image_;
};

}  // namespace

std::shared_ptr<SectorDevice> MakeCardSectorDevice(std::shared_ptr<scsi::SimCardReader> reader) {
    return std::make_shared<CardSectorDevice>(std::move(reader));
}

std::shared_ptr<SectorDevice> MakeMemorySectorDevice(std::vector<uint8_t> image) {
    return std::make_shared<MemorySectorDevice>(std::move(image));
}

}  // namespace platform::fat
