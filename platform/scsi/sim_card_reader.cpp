/*
 * Simulates an SD card reader over an image file of 512-byte sectors. Commands enter through
 * Execute, which applies injected faults, write holds and card state before answering; ReadSectors
 * and WriteSectors reach the same image without a command block. Both routes end in CheckedIo,
 * where presence, write protection and range are enforced. One mutex guards the changeable state
 * and is held during file transfers, so transfers do not interleave; a held write gives it up
 * while waiting. The setters let a caller change the card's condition between commands.
 */
#include "platform/scsi/sim_card_reader.h"

#include "big_endian.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scsi {

namespace {

// Copies an answer into the caller's data-in buffer, as much as fits; returns the bytes moved.
size_t CopyAnswer(std::span<uint8_t> buffer, const uint8_t* answer, size_t size)
{
    size_t n = std::min(buffer.size(), size);
    if (n != 0)
        std::memcpy(buffer.data(), answer, n);
    return n;
}

// Repeats until the full size has moved, since pread and pwrite may transfer less than asked.
// Reaching the end of the file counts as failure, and part of the data may have moved by then.
bool FullIo(bool write, int fd, uint8_t* data, size_t size, uint64_t offset)
{
    while (size > 0) {
        ssize_t n = write ? ::pwrite(fd, data, size, off_t(offset)) : ::pread(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

}  // namespace

std::shared_ptr<SimCardReader> SimCardReader::Open(const SimCardReaderSettings& settings)
{
    int fd = ::open(settings.imagePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // A trailing partial sector is refused, so the sector count describes the file exactly. errno
    // is set after close so that close cannot overwrite it.
    if (::fstat(fd, &st) != 0 || st.st_size % kCardSectorSize != 0) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    return std::shared_ptr<SimCardReader>(new SimCardReader(fd, uint64_t(st.st_size) / kCardSectorSize, settings));
}

SimCardReader::SimCardReader(int fd, uint64_t sectors, const SimCardReaderSettings& s)
    : fd_(fd), sectorCount_(sectors), imagePath_(s.imagePath), present_(s.present),
      writeProtected_(s.writeProtected), signature_(s.signature), csd_(s.csd), unitAttention_(s.unitAttention)
{
}

SimCardReader::~SimCardReader()
{
    ::close(fd_);
}

Outcome SimCardReader::Execute(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer)
{
    if (cdb.empty())
        return Outcome::Check(kSenseIllegalRequest, kAscInvalidOpcode);
    std::unique_lock lock(mutex_);
    // Faults come before everything else, so they can replace the answer to an opcode the reader
    // does not know, or one sent with no card inserted.
    if (auto fault = TakeFault(cdb[0]))
        return *fault;
    // Waiting releases the mutex, so the card may be gone afterwards. The presence check therefore
    // has to come after this step.
    if (cdb[0] == kOpCardWriteSectors)
        WaitForWriteRelease(lock);
    // Answered without a card, and without using up a pending unit attention.
    if (cdb[0] == kOpInquiry)
        return Inquiry(cdb, direction, buffer);
    switch (cdb[0]) {
    case kOpTestUnitReady:
    case kOpCardReadCsd:
    case kOpCardGetStatus:
    case kOpCardReadSectors:
    case kOpCardWriteSectors:
    case kOpCardLock:
    case kOpCardUnlock:
        break;
    default:
        return Outcome::Check(kSenseIllegalRequest, kAscInvalidOpcode);
    }
    if (!present_)
        return Outcome::Check(kSenseNotReady, kAscMediumNotPresent);
    // Reported once, then cleared: the first card command after a change fails and a repeat of it
    // goes through.
    if (unitAttention_) {
        unitAttention_ = false;
        return Outcome::Check(kSenseUnitAttention, kAscMediumChanged);
    }
    return CardCommand(cdb, direction, buffer);
}

// Takes the earliest injected fault that matches the opcode or is marked for any opcode. The
// caller must hold the mutex.
std::optional<Outcome> SimCardReader::TakeFault(uint8_t opcode)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->opcode != SimFault::kAnyOpcode && it->opcode != opcode)
            continue;
        // Copied first, because erasing the entry below would destroy it.
        Outcome answer = it->answer;
        if (--it->times == 0)
            faults_.erase(it);
        return answer;
    }
    return std::nullopt;
}

Outcome SimCardReader::Inquiry(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer)
{
    if (cdb.size() < 6 || direction != Direction::In)
        return Outcome::Check(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    uint8_t answer[kInquiryAnswerLength] = {};
    answer[0] = 0x00;                       // direct-access block device
    answer[1] = 0x80;                       // removable medium
    answer[2] = 0x02;                       // SCSI-2
    answer[3] = 0x02;                       // response data format
    answer[4] = kInquiryAnswerLength - 5;   // additional length
    std::memcpy(answer + 8, "ORVELLA ", 8);
    std::memcpy(answer + 16, "SD CARD READER  ", 16);
    std::memcpy(answer + 32, "1.00", 4);
    if (signature_)
        std::memcpy(answer + 36, kReaderSignature, 8);
    // The answer is cut to the smallest of the command's allocation length, the 58 bytes available
    // and the caller's buffer.
    return Outcome::Good(CopyAnswer(buffer, answer, std::min(size_t(cdb[4]), sizeof answer)));
}

Outcome SimCardReader::CardCommand(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer)
{
    auto invalidField = [] { return Outcome::Check(kSenseIllegalRequest, kAscInvalidFieldInCdb); };
    switch (cdb[0]) {
    case kOpTestUnitReady:
    case kOpCardLock:
    case kOpCardUnlock:
        if (direction == Direction::In || !buffer.empty())
            return invalidField();
        // The lock is a flag reported by Locked(); sector transfers do not consult it.
        if (cdb[0] == kOpCardLock)
            locked_ = true;
        else if (cdb[0] == kOpCardUnlock)
            locked_ = false;
        return Outcome::Good();
    case kOpCardReadCsd: {
        if (direction != Direction::In)
            return invalidField();
        // A register that was set explicitly wins. Otherwise one is derived from the image size,
        // rounded to what the fields can express: 1,000,000 sectors are described as 999,936.
        CsdRegister csd = csd_ ? *csd_ : EncodeCsd(CsdFieldsForSectors(sectorCount_));
        return Outcome::Good(CopyAnswer(buffer, csd.data(), csd.size()));
    }
    case kOpCardGetStatus: {
        if (direction != Direction::In)
            return invalidField();
        uint8_t status[kCardStatusLength] = {};
        // Write protection is the top bit of the last byte, so a caller with a buffer shorter than
        // 65 bytes does not receive it.
        status[64] = writeProtected_ ? 0x80 : 0x00;
        return Outcome::Good(CopyAnswer(buffer, status, sizeof status));
    }
    default:
        // Execute has already refused unknown opcodes, so only the sector read and write commands
        // arrive here.
        return TransferSectors(cdb, direction, buffer);
    }
}

Outcome SimCardReader::TransferSectors(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer)
{
    bool write = cdb[0] == kOpCardWriteSectors;
    if (cdb.size() < 10 || direction != (write ? Direction::Out : Direction::In))
        return Outcome::Check(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    uint32_t first = be::Load32(&cdb[2]);
    uint32_t count = be::Load16(&cdb[7]);
    // The buffer must match the count exactly: 8 sectors need 4096 bytes, and neither a longer nor
    // a shorter one is accepted.
    if (buffer.size() != size_t(count) * kCardSectorSize)
        return Outcome::Check(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    switch (CheckedIo(write, first, count, buffer.data(), buffer.size())) {
    case CardIo::Ok:
        return Outcome::Good(buffer.size());
    case CardIo::NoCard:
        return Outcome::Check(kSenseNotReady, kAscMediumNotPresent);
    case CardIo::WriteProtected:
        return Outcome::Check(kSenseDataProtect, kAscWriteProtected);
    case CardIo::OutOfRange:
        return Outcome::Check(kSenseIllegalRequest, kAscLbaOutOfRange);
    case CardIo::IoError:
        break;
    }
    return Outcome::Check(write ? kSenseHardwareError : kSenseMediumError, kAscUnrecoveredReadError);
}

// The common end of both transfer routes. The caller must hold the mutex, so that the card state
// checked here still holds during the transfer.
CardIo SimCardReader::CheckedIo(bool write, uint64_t first, uint32_t count, uint8_t* data, size_t size)
{
    if (!present_)
        return CardIo::NoCard;
    if (write && writeProtected_)
        return CardIo::WriteProtected;
    // Subtracting from the sector count avoids an overflowing sum. With 100 sectors, first 98 and
    // count 3 fails because 3 exceeds the 2 remaining; first 100 with count 0 is accepted.
    if (first > sectorCount_ || count > sectorCount_ - first || size < size_t(count) * kCardSectorSize)
        return CardIo::OutOfRange;
    if (!FullIo(write, fd_, data, size_t(count) * kCardSectorSize, first * kCardSectorSize))
        return CardIo::IoError;
    return CardIo::Ok;
}

CardIo SimCardReader::ReadSectors(uint64_t first, uint32_t count, std::span<uint8_t> out)
{
    std::lock_guard lock(mutex_);
    return CheckedIo(false, first, count, out.data(), out.size());
}

CardIo SimCardReader::WriteSectors(uint64_t first, uint32_t count, std::span<const uint8_t> in)
{
    std::unique_lock lock(mutex_);
    WaitForWriteRelease(lock);
    // The allowance is spent before CheckedIo runs, so a write refused there still counts. Writes
    // sent through Execute do not touch it.
    if (writesBeforeCut_) {
        if (*writesBeforeCut_ == 0) {
            if (cutHeals_)
                writesBeforeCut_.reset();
            return CardIo::IoError;
        }
        --*writesBeforeCut_;
    }
    // pwrite only reads from the buffer.
    return CheckedIo(true, first, count, const_cast<uint8_t*>(in.data()), in.size());
}

// With 2, two more direct writes proceed and each later one fails until the setting is replaced.
// An empty value removes the limit.
void SimCardReader::CutWritesAfter(std::optional<unsigned> writes)
{
    std::lock_guard lock(mutex_);
    writesBeforeCut_ = writes;
    cutHeals_ = false;
}

// Like CutWritesAfter, but with a single failure: with 2, the third write fails and the fourth
// proceeds normally.
void SimCardReader::FailWriteAfter(unsigned writes)
{
    std::lock_guard lock(mutex_);
    writesBeforeCut_ = writes;
    cutHeals_ = true;
}

void SimCardReader::WaitForWriteRelease(std::unique_lock<std::mutex>& lock)
{
    // Rechecked after each wake-up, since a wait can end without cause or a new hold may have
    // begun. The holding thread passes straight through, and removal of the card ends the wait.
    while (writeHolder_ && *writeHolder_ != std::this_thread::get_id() && present_) {
        ++heldWrites_;
        writesReleased_.wait(lock);
        --heldWrites_;
    }
}

// The calling thread becomes the holder and can go on writing while other threads block. A second
// call from another thread takes the hold over.
void SimCardReader::HoldWrites()
{
    std::lock_guard lock(mutex_);
    writeHolder_ = std::this_thread::get_id();
}

void SimCardReader::ReleaseWrites()
{
    {
        std::lock_guard lock(mutex_);
        writeHolder_.reset();
    }
    // Notified after the mutex is released, so woken writers can take it at once.
    writesReleased_.notify_all();
}

// Counts the writes now blocked, so a caller can tell that another thread's write has arrived at
// the hold.
unsigned SimCardReader::HeldWrites() const
{
    std::lock_guard lock(mutex_);
    return heldWrites_;
}

int SimCardReader::OpenDescriptor() const
{
    // Opens the image anew, so the result has its own file offset and lifetime; -1 when the open
    // fails.
    return ::open(imagePath_.c_str(), O_RDWR | O_CLOEXEC);
}

bool SimCardReader::IsServedBy(int fd) const
{
    struct stat mine {}, theirs {};
    if (::fstat(fd_, &mine) != 0 || ::fstat(fd, &theirs) != 0)
        return false;
    // Device and inode together identify the file, so a descriptor from OpenDescriptor matches
    // even if it came from another process.
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool SimCardReader::Present() const
{
    std::lock_guard lock(mutex_);
    return present_;
}

bool SimCardReader::WriteProtected() const
{
    std::lock_guard lock(mutex_);
    return writeProtected_;
}

bool SimCardReader::Locked() const
{
    std::lock_guard lock(mutex_);
    return locked_;
}

uint32_t SimCardReader::ChangeCount() const
{
    std::lock_guard lock(mutex_);
    return changeCount_;
}

CsdRegister SimCardReader::Csd() const
{
    std::lock_guard lock(mutex_);
    return csd_ ? *csd_ : EncodeCsd(CsdFieldsForSectors(sectorCount_));
}

void SimCardReader::SetPresent(bool present)
{
    std::lock_guard lock(mutex_);
    // Only a change from absent to present counts as an insertion; setting an already present card
    // again raises no unit attention.
    if (present && !present_) {
        ++changeCount_;
        unitAttention_ = true;
    }
    // Removal drops the lock, so a newly inserted card starts unlocked.
    if (!present)
        locked_ = false;
    present_ = present;
    // Held writes end with the card: they fail as with no card.
    if (!present)
        writesReleased_.notify_all();
}

// Also affects writes that are being held, because protection is checked after the wait ends.
void SimCardReader::SetWriteProtected(bool on)
{
    std::lock_guard lock(mutex_);
    writeProtected_ = on;
}

void SimCardReader::SetSignature(bool on)
{
    std::lock_guard lock(mutex_);
    signature_ = on;
}

// An empty value returns to the register derived from the image size.
void SimCardReader::SetCsd(std::optional<CsdRegister> csd)
{
    std::lock_guard lock(mutex_);
    csd_ = csd;
}

void SimCardReader::SetUnitAttention(bool pending)
{
    std::lock_guard lock(mutex_);
    unitAttention_ = pending;
}

void SimCardReader::InjectFault(const SimFault& fault)
{
    std::lock_guard lock(mutex_);
    // A count of zero must be kept out: TakeFault decrements before comparing with zero, so such
    // an entry would not expire as intended.
    if (fault.times > 0)
        faults_.push_back(fault);
}

void SimCardReader::ClearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

}  // namespace scsi
