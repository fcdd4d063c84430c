// A simulated USB card reader with one SD card slot, backed by an image file of the card's user area.
// It answers the reader's own command set (identification with the reader signature, card register,
// card status, raw sector read and write, card lock) and refuses every other command.
//
// Besides the SCSI side, the reader offers a direct API to its card for the layer's FAT driver and for
// tests: sector access, the card's state and state changes (see platform/scsi/README.md).
#pragma once

#include "platform/scsi/card_reader_commands.h"
#include "platform/scsi/scsi_target.h"
#include "platform/scsi/sd_csd.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace scsi {

struct SimCardReaderSettings {
    std::string imagePath;           // the card's user area, a whole number of 512-byte sectors
    bool present = true;             // a card is in the slot
    bool writeProtected = false;     // the card's write-protect switch
    bool signature = true;           // INQUIRY carries the reader signature
    std::optional<CsdRegister> csd;  // the card's register; derived from the image size when absent
    bool unitAttention = false;      // a medium-changed report is pending
};

// A fault answered in place of the next matching command(s).
struct SimFault {
    static constexpr int kAnyOpcode = -1;
    int opcode = kAnyOpcode;
    unsigned times = 1;              // how many matching commands it answers
    Outcome answer;                  // status and sense, or a transport error
};

enum class CardIo { Ok, NoCard, WriteProtected, OutOfRange, IoError };

class SimCardReader final : public Target {
public:
    // Opens the image read-write. Returns null (errno set) when the image cannot be opened or its
    // size is not a whole number of sectors.
    static std::shared_ptr<SimCardReader> Open(const SimCardReaderSettings& settings);
    ~SimCardReader() override;

    Outcome Execute(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer) override;

    // Direct card access. The state checks match the SCSI side: no card, write protection and the
    // card's end are refused.
    uint64_t SectorCount() const { return sectorCount_; }
    CardIo ReadSectors(uint64_t first, uint32_t count, std::span<uint8_t> out);
    CardIo WriteSectors(uint64_t first, uint32_t count, std::span<const uint8_t> in);

    const std::string& ImagePath() const { return imagePath_; }
    // The image file, opened again read-write.
    int OpenDescriptor() const override;
    // True when `fd` refers to this reader's image file (same device and inode).
    bool IsServedBy(int fd) const override;

    bool Present() const;
    bool WriteProtected() const;
    bool Locked() const;            // the card lock command is in force
    uint32_t ChangeCount() const;   // raised at every insertion, so that users notice a new card
    CsdRegister Csd() const;

    // Removing the card clears the lock; inserting it again raises the change count and leaves a
    // medium-changed report pending, as a real reader does.
    void SetPresent(bool present);
    void SetWriteProtected(bool on);
    void SetSignature(bool on);
    void SetCsd(std::optional<CsdRegister> csd);
    void SetUnitAttention(bool pending);
    void InjectFault(const SimFault& fault);
    void ClearFaults();
    // A card that stops taking writes part way through an operation (pulled, or its power cut): the
    // next `writes` direct sector writes go through and every one after them fails; null lifts the cut.
    void CutWritesAfter(std::optional<unsigned> writes);
    // A card that refuses one write and stays in (a bad write, as opposed to a pull): the next `writes`
    // direct sector writes go through, the one after them fails, and writes go through again from then on.
    void FailWriteAfter(unsigned writes);
    // A card that keeps other threads' writes waiting (direct or through the SCSI side), as a busy card
    // does, until ReleaseWrites or the card's removal (they then fail as with no card); the calling
    // thread's own writes go through. Lets a test hold a worker's transfer at a point it controls.
    void HoldWrites();
    void ReleaseWrites();
    // How many writes wait behind the hold.
    unsigned HeldWrites() const;

private:
    SimCardReader(int fd, uint64_t sectors, const SimCardReaderSettings& settings);
    Outcome Inquiry(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer);
    Outcome CardCommand(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer);
    Outcome TransferSectors(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer);
    std::optional<Outcome> TakeFault(uint8_t opcode);
    CardIo CheckedIo(bool write, uint64_t first, uint32_t count, uint8_t* data, size_t size);
    // Waits while writes are held for another thread; `lock` holds mutex_.
    void WaitForWriteRelease(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    int fd_;
    uint64_t sectorCount_;
    std::string imagePath_;
    bool present_;
    bool writeProtected_;
    bool signature_;
    std::optional<CsdRegister> csd_;
    bool unitAttention_;
    bool locked_ = false;
    uint32_t changeCount_ = 0;
    std::deque<SimFault> faults_;
    std::optional<unsigned> writesBeforeCut_;
    bool cutHeals_ = false;          // the cut refuses one write only
    std::optional<std::thread::id> writeHolder_;
    unsigned heldWrites_ = 0;
    std::condition_variable writesReleased_;
};

}  // namespace scsi
