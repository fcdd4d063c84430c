// Card images for the FAT volume tests: made with mkfs.fat in a temp folder, put in a simulated reader
// and mapped to a drive letter; mtools and fsck.fat look at them from outside.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scsi/sim_card_reader.h"

namespace fat_test {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs a program with its arguments (no shell).
ToolResult RunTool(const std::vector<std::string>& argv);

class CardImage {
public:
    // A fresh image of `kilobytes` formatted as FAT12 or FAT16 (`fatBits`), with a label when given.
    // `partitionOffset` > 0 puts a master boot record in front and the file system at that sector.
    CardImage(int fatBits, int kilobytes, const std::string& label = {}, uint32_t partitionOffset = 0);
    ~CardImage();
    CardImage(const CardImage&) = delete;
    CardImage& operator=(const CardImage&) = delete;

    const std::string& Path() const { return image_; }
    const std::string& Folder() const { return folder_; }
    // After the card was formatted with a partition table: the tools look at the file system of the
    // first partition from now on. False when the image holds no partition table.
    bool FollowPartitionTable();
    // The mtools image argument ("card.img" or "card.img@@offset").
    std::string MtoolsImage() const;

    // mtools on the image: mcopy in and out, mmd, mdir.
    ToolResult Mtools(const std::string& tool, std::vector<std::string> args) const;
    void PutFile(const std::string& cardPath, const std::string& content) const;
    // The file's bytes as mtools reads them; `ok` false when mcopy fails.
    std::string GetFile(const std::string& cardPath, bool* ok = nullptr) const;
    // Copies the whole tree out with one mcopy; the host folder that holds it.
    std::string CopyOut() const;
    // "::/A/B.TXT" and "::/DIR/" lines of `mdir -/ -b`, sorted.
    std::vector<std::string> Tree() const;
    // fsck.fat -n on the file system (extracted first when it sits in a partition).
    ToolResult Fsck() const;

    // A reader with this image as its card, and the drive letter mapped to its file system.
    std::shared_ptr<scsi::SimCardReader> OpenReader(bool writeProtected = false) const;
    std::shared_ptr<scsi::SimCardReader> MapAs(char letter, bool writeProtected = false) const;

private:
    std::string folder_;
    std::string image_;
    uint32_t offset_;
};

// Empties the drive table and detaches E:, before and after each test.
void ResetDrives();

std::string ReadWholeFile(const std::string& hostPath);
void WriteWholeFile(const std::string& hostPath, const std::string& content);

}  // namespace fat_test
