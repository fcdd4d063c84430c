/*
 * Builds and tears down the simulated machine under each test and records the SCSI commands that
 * reach a reader. A command from the library passes through the RecordingTarget attached to the
 * drive letter, which notes it and hands it on to the simulated card, whose sectors live in an
 * image file. Tests can therefore check both the exact commands and the resulting bytes on disk.
 * SetUp must have run before a drive is added, since the images and drive folders lie in its
 * temporary folder.
 */
#include "card_reader_rig.h"

#include "platform/drives/drives.h"
#include "platform/scsi/scsi_devices.h"
#include "tests/support/outside_tool.h"

#include <cstdlib>
#include <fstream>

namespace cardtest {

scsi::Outcome RecordingTarget::Execute(std::span<const uint8_t> cdb, scsi::Direction direction,
                                       std::span<uint8_t> buffer)
{
    {
        // The lock covers the list only and is released before the command is forwarded. Noting
        // the command first means that one the reader refuses is recorded as well.
        std::lock_guard lock(mutex_);
        commands_.push_back({{cdb.begin(), cdb.end()}, direction, buffer.size()});
    }
    return inner_->Execute(cdb, direction, buffer);
}

std::vector<Command> RecordingTarget::Take()
{
    std::lock_guard lock(mutex_);
    // Leaves an empty list, so the next Take returns only what was sent since this one.
    return std::exchange(commands_, {});
}

// Unlike Take, this keeps the record. A command with an empty cdb shows up as 0xFF.
std::vector<uint8_t> RecordingTarget::Opcodes() const
{
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> ops;
    for (const Command& c : commands_)
        ops.push_back(c.cdb.empty() ? 0xFF : c.cdb[0]);
    return ops;
}

void CardReaderRig::SetUp()
{
    temp_ = std::make_unique<test_support::TempFolder>("cardaccess");
    ASSERT_FALSE(temp_->path().empty());
    dir_ = temp_->path();
    ::setenv("ORVELLA_CARD_LOCK", Temp("card.lock").c_str(), 1);
    ::setenv("ORVELLA_BROKER_SOCKET", Temp("broker.sock").c_str(), 1);
    platform::drives::ClearDrives();
    AddPlainDrive('C', 3 /* DRIVE_FIXED */);
    // AddReader returns references into this vector. Up to eight readers fit without a
    // reallocation that would leave those references dangling.
    readers_.reserve(8);
    DDSetPlatformClass(DD_PLATFORM_NT5);
    ASSERT_EQ(DDSysInit(), DD_OK);
}

// The library closes its handles while the disks are still attached, and the folder with the
// images goes last. The result of DDSysFini is ignored, because a test may leave handles open.
void CardReaderRig::TearDown()
{
    DDSysFini();
    for (char letter : letters_) {
        scsi::DetachDisk(letter);
        platform::drives::UnmapDrive(letter);
    }
    readers_.clear();
    temp_.reset();
}

void CardReaderRig::AddPlainDrive(char letter, UINT driveType)
{
    std::filesystem::path folder = Temp(std::string(1, letter));
    std::filesystem::create_directories(folder);
    platform::drives::MapDirectoryDrive(letter, folder.string(), driveType);
    letters_.push_back(letter);
}

Reader& CardReaderRig::AddReader(char letter, uint64_t sectors, UINT driveType)
{
    AddPlainDrive(letter, driveType);
    Reader r;
    r.image = Temp(std::string(1, letter) + ".img").string();
    std::ofstream(r.image, std::ios::binary).close();
    // Growing the empty file fills it with zero bytes, which gives the card its zero sectors.
    std::filesystem::resize_file(r.image, sectors * scsi::kCardSectorSize);
    scsi::SimCardReaderSettings settings;
    settings.imagePath = r.image;
    r.card = scsi::SimCardReader::Open(settings);
    EXPECT_NE(r.card, nullptr);
    r.recorder = std::make_shared<RecordingTarget>(r.card);
    scsi::AttachDisk(letter, r.recorder);
    readers_.push_back(r);
    return readers_.back();
}

std::vector<uint8_t> CardReaderRig::ReadImage(const Reader& reader) const
{
    std::ifstream in(reader.image, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> CardReaderRig::MakeFatImage(uint64_t sectors) const
{
    std::string path = Temp("mkfs.img").string();
    // mkfs.fat counts in blocks of 1024 bytes, so 8192 sectors are passed as 4096.
    if (test_support::RunTool("mkfs.fat -C -F 12 -n ORVELLA -i 1234ABCD " + path + " " +
                              std::to_string(sectors / 2) + " >/dev/null") != 0)
        return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CardReaderRig::WriteInChunks(const std::vector<uint8_t>& fs, DD_Handle* handle) const
{
    uint64_t sectors = fs.size() / 512;
    for (uint64_t first = 0; first < sectors;) {
        // Starting from 0 the chunks alternate between 64 and 17 sectors: 0 % 3 is 0, 64 % 3 is 1,
        // 81 % 3 is 0 again. With 8192 sectors the last chunk starts at 8181 and is cut to the 11
        // that remain.
        WORD count = WORD(std::min<uint64_t>(first % 3 == 0 ? 64 : 17, sectors - first));
        ASSERT_EQ(DDWritePT(fs.data() + first * 512, count, DWORD(first), handle), DD_OK) << "sector " << first;
        first += count;
    }
}

}  // namespace cardtest
