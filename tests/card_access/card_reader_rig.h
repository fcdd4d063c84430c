// A machine with simulated card readers for the card access library's tests: drive letters in the
// drive table, simulated readers attached behind them through a recording target, the library
// claimed by the test process, and the lock file and broker socket in a temporary folder.
#pragma once

#include "card/access/quayside.h"
#include "platform/scsi/scsi_target.h"
#include "platform/scsi/sim_card_reader.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cardtest {

// One command as the reader received it.
struct Command {
    std::vector<uint8_t> cdb;
    scsi::Direction direction;
    size_t length;
};

// Forwards to a target and keeps the commands it saw.
class RecordingTarget final : public scsi::Target {
public:
    explicit RecordingTarget(std::shared_ptr<scsi::Target> inner) : inner_(std::move(inner)) {}
    scsi::Outcome Execute(std::span<const uint8_t> cdb, scsi::Direction direction, std::span<uint8_t> buffer) override;
    int OpenDescriptor() const override { return inner_->OpenDescriptor(); }
    bool IsServedBy(int fd) const override { return inner_->IsServedBy(fd); }

    std::vector<Command> Take();
    std::vector<uint8_t> Opcodes() const;

private:
    std::shared_ptr<scsi::Target> inner_;
    mutable std::mutex mutex_;
    std::vector<Command> commands_;
};

struct Reader {
    std::shared_ptr<scsi::SimCardReader> card;
    std::shared_ptr<RecordingTarget> recorder;
    std::string image;
};

class CardReaderRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Temp(const std::string& name) const { return dir_ / name; }
    // A removable drive whose reader holds a card of `sectors` zero sectors.
    Reader& AddReader(char letter, uint64_t sectors, UINT driveType = 2 /* DRIVE_REMOVABLE */);
    // A drive without a reader behind it.
    void AddPlainDrive(char letter, UINT driveType);
    WORD Drive(char letter) const { return WORD(letter - 'A' + 1); }
    std::vector<uint8_t> ReadImage(const Reader& reader) const;
    // A FAT12 file system of `sectors` sectors made by mkfs.fat (empty when the tool failed).
    std::vector<uint8_t> MakeFatImage(uint64_t sectors) const;
    // Writes `fs` to the card from sector 0 in uneven chunks, so that both full and partial requests
    // are exercised; reports the first failing chunk.
    void WriteInChunks(const std::vector<uint8_t>& fs, DD_Handle* handle) const;

    std::unique_ptr<test_support::TempFolder> temp_;
    std::filesystem::path dir_;
    std::vector<Reader> readers_;
    std::vector<char> letters_;
};

}  // namespace cardtest
