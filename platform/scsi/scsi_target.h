// One SCSI target as the pass-through layer sees it: a command block, a data direction and a buffer
// go in; a status byte, fixed-format sense data and the count of bytes moved come out. Simulated
// devices (the card reader, later the CD drive) and the Linux SG_IO carrier all implement it, so the
// pass-through request is decoded in one place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace scsi {

enum class Direction : uint8_t { None, In, Out };

// SCSI status bytes.
constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusBusy = 0x08;

// Sense keys.
constexpr uint8_t kSenseNotReady = 0x02;
constexpr uint8_t kSenseMediumError = 0x03;
constexpr uint8_t kSenseHardwareError = 0x04;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kSenseUnitAttention = 0x06;
constexpr uint8_t kSenseDataProtect = 0x07;

// Additional sense codes.
constexpr uint8_t kAscUnrecoveredReadError = 0x11;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr uint8_t kAscWriteProtected = 0x27;
constexpr uint8_t kAscMediumChanged = 0x28;
constexpr uint8_t kAscIncompatibleMedium = 0x30;
constexpr uint8_t kAscMediumNotPresent = 0x3A;

// Fixed-format sense data is 18 bytes; the pass-through request leaves room for 24.
constexpr size_t kFixedSenseLength = 18;
using SenseData = std::array<uint8_t, kFixedSenseLength>;

SenseData MakeSense(uint8_t key, uint8_t asc, uint8_t ascq = 0);

struct Outcome {
    uint8_t status = kStatusGood;
    SenseData sense{};        // valid when status is kStatusCheckCondition
    size_t transferred = 0;   // bytes moved into or out of the buffer
    // A failure below SCSI (the carrier could not deliver the command): a Windows error code that
    // DeviceIoControl reports instead of a status. 0 when the command reached the target.
    uint32_t transportError = 0;

    static Outcome Good(size_t transferred = 0);
    static Outcome Check(uint8_t key, uint8_t asc, uint8_t ascq = 0);
};

class Target {
public:
    virtual ~Target() = default;
    // Runs one command. `buffer` is the data-in destination or the data-out source; its size is the
    // transfer length of the request (empty for commands without data).
    virtual Outcome Execute(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer) = 0;

    // The largest data transfer the device takes in one command, in bytes (0: no limit known).
    virtual size_t MaxTransferLength() const { return 0; }
    // How long the device takes to answer a command on the layer's clock, in ms. Carriers that let a
    // caller wait (ASPI) report such a command pending and complete it when the time has passed.
    virtual uint32_t AnswerDelayMs() const { return 0; }

    // The device-handle broker passes targets between processes as file descriptors: a new descriptor
    // of what stands behind this target (-1 when there is none), and whether a received descriptor
    // is this target.
    virtual int OpenDescriptor() const { return -1; }
    virtual bool IsServedBy(int fd) const
    {
        (void)fd;
        return false;
    }
};

}  // namespace scsi
