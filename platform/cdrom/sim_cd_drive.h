// A simulated CD drive: a disc image (cue sheet and raw 2352-byte sectors, optional raw CD-TEXT packs)
// behind the SCSI target interface, with the identification, mode and quirks of a chosen drive and
// injected faults. It also plays audio on the layer's clock (ASPI PLAY AUDIO, the MCI cdaudio device)
// and offers what it plays as its analogue output, which the simulated wave-in records.
#pragma once

#include "platform/cdrom/audio_drive.h"
#include "platform/cdrom/disc_layout.h"
#include "platform/scsi/scsi_target.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cdrom {

// A read fault tied to the address a read starts at: the next `times` reads starting there are changed.
struct AddressFault {
    int value = 0;        // sectors of shift (negative: early) or sectors transferred
    unsigned times = 1;
};

struct SimCdSettings {
    std::string cuePath;          // cue sheet of the disc; empty: no disc in the drive
    std::string cdTextPath;       // raw CD-TEXT packs (18 bytes each), optional
    // Identification (INQUIRY): peripheral type 5 (CD/DVD) or 7 (optical memory), version byte,
    // vendor (8) and product (16), padded with blanks.
    uint8_t peripheralType = 5;
    uint8_t version = 2;
    std::string vendor = "ORVELLA";
    std::string product = "SIM CD-ROM";
    std::string revision = "1.00";
    // Mode parameters at power-on.
    uint8_t density = 0;
    uint32_t blockLength = 2048;
    // Faults.
    size_t maxTransfer = 0;               // ASPI answers "buffer too big" above it (0: no limit)
    uint32_t answerDelayMs = 0;           // every command answers pending and completes this late
    unsigned failFirstReads = 0;          // the first k read commands fail with a medium error
    std::map<uint32_t, AddressFault> shiftAt;   // reads starting at an LBA begin this many sectors off
    std::map<uint32_t, AddressFault> shortAt;   // reads starting at an LBA transfer only so many sectors
    std::map<uint32_t, AddressFault> failAt;    // reads starting at an LBA fail with a medium error (value unused)
    MciLengthQuirks mciQuirks;
};

// Reads a settings file of "key = value" lines ('#' starts a comment); paths are relative to the file.
// Keys: cue, cdtext, type, version, vendor, product, revision, density, block_length, max_transfer,
// answer_delay_ms, fail_first_reads, shift (lba:sectors[:times], comma-separated), short (the same),
// mci_lengths_to_end, mci_last_track_short_ms.
bool LoadSimCdSettings(const std::string& path, SimCdSettings* settings, std::string* error);

class SimCdDrive final : public scsi::Target, public AudioDrive {
public:
    // Null (with the reason) when the disc image cannot be read.
    static std::shared_ptr<SimCdDrive> Open(const SimCdSettings& settings, std::string* error = nullptr);
    ~SimCdDrive() override;

    scsi::Outcome Execute(std::span<const uint8_t> cdb, scsi::Direction direction,
                          std::span<uint8_t> buffer) override;
    size_t MaxTransferLength() const override;
    uint32_t AnswerDelayMs() const override;

    bool ReadTracks(std::vector<AudioTrack>* tracks, uint32_t* leadOut) override;
    bool Play(uint32_t from, uint32_t to) override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    PlayState State() override;
    uint32_t Position() override;
    MciLengthQuirks LengthQuirks() const override;
    bool MediumPresent() override { return HasDisc(); }
    bool ReportsMediumChanges() const override { return true; }

    // The analogue output: interleaved stereo 16-bit samples for output sample numbers [first,
    // first + frames) on the layer's clock (sample n is heard at n / 44.1 ms); silence where the drive
    // did not play.
    void RenderAnalogue(uint64_t first, size_t frames, int16_t* out);

    // Test access.
    const DiscLayout& Layout() const { return layout_; }
    bool HasDisc() const;
    // Takes the disc out or puts it back; the windows hear of it as of a real drive's disc.
    void SetDiscPresent(bool present);
    void SetSettings(const SimCdSettings& settings);   // identification, mode and faults; not the disc
    // Raw sectors [lba, lba + count) as the image holds them.
    std::vector<uint8_t> ReadImage(uint32_t lba, uint32_t count) const;
    uint8_t Density() const;
    uint32_t BlockLength() const;
    int ReadSpeed() const;   // kbyte/s of the last SET CD SPEED, 0xFFFF for maximum, -1 none
    // Every command block the drive received, oldest first.
    std::vector<std::vector<uint8_t>> TakeCommandLog();

private:
    SimCdDrive() = default;
    struct Segment {
        uint64_t startMs = 0;
        uint64_t endMs = UINT64_MAX;   // open while playing
        uint32_t lba = 0;              // where it started
        uint32_t endLba = 0;           // where it stops by itself
    };
    uint32_t PositionLocked(uint64_t now);
    void SettleLocked(uint64_t now);
    scsi::Outcome ReadSectors(int64_t lba, uint32_t count, std::span<uint8_t> buffer, bool cookedData);
    scsi::Outcome ReadToc(std::span<const uint8_t> cdb, std::span<uint8_t> buffer);
    scsi::Outcome ModeSense(std::span<const uint8_t> cdb, std::span<uint8_t> buffer);
    scsi::Outcome ModeSelect(std::span<const uint8_t> cdb, std::span<const uint8_t> data);
    bool ReadRaw(uint32_t lba, uint32_t count, uint8_t* out) const;

    mutable std::mutex lock_;
    SimCdSettings settings_;
    DiscLayout layout_;
    int fd_ = -1;
    std::vector<uint8_t> cdText_;
    bool present_ = true;
    uint8_t density_ = 0;
    uint32_t blockLength_ = 2048;
    int speed_ = -1;
    unsigned readsSeen_ = 0;
    std::vector<std::vector<uint8_t>> log_;
    // Audio play.
    std::vector<Segment> segments_;
    PlayState play_ = PlayState::Stopped;
    uint32_t position_ = 0;
    uint32_t playEnd_ = 0;
};

}  // namespace cdrom
