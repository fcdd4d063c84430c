/*
 * Builds FAT card images with mkfs.fat, hands them to a simulated reader and inspects them with
 * outside tools. A card lives in its own temp folder, which also holds the scratch files of the
 * copy and check calls; these have fixed names, so a later call replaces what an earlier one left.
 * The partition offset, kept in sectors, steers the tools: mtools gets it as a byte offset, and
 * fsck.fat gets the partition cut out. The reader gets the whole image, partition table included.
 * The tools run through one spawn helper that returns the exit code and the combined output.
 */
#include "card_image.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "little_endian.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/scsi/scsi_devices.h"

namespace fat_test {

// The tool is started with posix_spawn rather than fork: a copy of a large test process (the sanitizer
// build's above all) cost more than the tool's own run, and some cases start hundreds of them.
ToolResult RunTool(const std::vector<std::string>& argv) {
    int pipeFds[2];
    ToolResult result;
    // The result still holds its default exit code of -1 here, which no caller takes for success.
    if (pipe(pipeFds) != 0) return result;
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which outlive the spawn; posix_spawnp wants
    // char* but does not write through them.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> settings = {"MTOOLS_SKIP_CHECK=1", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const bool replaced = std::any_of(settings.begin(), settings.end(), [e](const std::string& setting) {
            // The comparison includes the equals sign, so "LANG=" drops an inherited LANG but
            // leaves LANGUAGE alone.
            return std::strncmp(*e, setting.c_str(), setting.find('=') + 1) == 0;
        });
        if (!replaced) env.push_back(*e);
    }
    for (const auto& setting : settings) env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams share one pipe, so error messages land in the result next to normal
    // output. The actions run in the order added, so the pipe's own descriptors are closed after
    // they have been duplicated.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        result.exitCode = 127;  // as a shell reports a command it cannot run
        return result;
    }
    // The output is drained before waitpid. The other way round, a tool that writes more than the
    // pipe holds would block while the parent waits for it.
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool ended by a signal has no exit status and counts as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void ResetDrives() {
    platform::drives::ClearDrives();
    scsi::DetachDisk('E');
}

std::string ReadWholeFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream out;
    // A missing file gives an empty string and no error; GetFile relies on this after a failed
    // copy.
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& hostPath, const std::string& content) {
    std::ofstream(hostPath, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

CardImage::CardImage(int fatBits, int kilobytes, const std::string& label, uint32_t partitionOffset)
    : offset_(partitionOffset) {
    // mkdtemp writes the chosen name into its argument, so this must be a writable array.
    char pattern[] = "/tmp/fatcard-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    image_ = folder_ + "/card.img";
    const uint64_t bytes = uint64_t(kilobytes) * 1024;
    // mkfs.fat formats the file in place, so the file needs its full size first.
    WriteWholeFile(image_, std::string(bytes, '\0'));
    std::vector<std::string> mkfs = {"mkfs.fat", "-F", std::to_string(fatBits), "-i", "1234ABCD"};
    // The cluster count decides the FAT type, and FAT16 needs at least 4085. An 8192 KB card has
    // 16384 sectors, which at two per cluster gives a little under 8192 clusters.
    if (fatBits == 16) mkfs.insert(mkfs.end(), {"-s", "2"});
    if (!label.empty()) mkfs.insert(mkfs.end(), {"-n", label});
    if (partitionOffset != 0) {
        mkfs.insert(mkfs.end(), {"--offset=" + std::to_string(partitionOffset), "-h", std::to_string(partitionOffset)});
    }
    mkfs.push_back(image_);
    // The size is in whole KB after the offset: 1024 KB with offset 63 leaves 992.5, so mkfs.fat
    // gets 992. It must follow the image path, as both are positional.
    if (partitionOffset != 0) mkfs.push_back(std::to_string((bytes - uint64_t(partitionOffset) * 512) / 1024));
    const ToolResult made = RunTool(mkfs);
    if (made.exitCode != 0) throw std::runtime_error("mkfs.fat: " + made.output);
    if (partitionOffset != 0) {
        // A master boot record with one partition over the rest of the card, as a formatted card holds it.
        std::string image = ReadWholeFile(image_);
        // The table goes into sector 0 after formatting. The file system starts at the offset, so
        // its boot sector is not touched. The entry counts sectors: 2048 - 63 = 1985 for that same
        // card.
        auto* p = reinterpret_cast<uint8_t*>(image.data());
        p[446 + 4] = fatBits == 12 ? 0x01 : 0x06;
        le::Store32(p + 446 + 8, partitionOffset);
        le::Store32(p + 446 + 12, static_cast<uint32_t>(bytes / 512 - partitionOffset));
        p[510] = 0x55;
        p[511] = 0xAA;
        WriteWholeFile(image_, image);
    }
}

CardImage::~CardImage() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool CardImage::FollowPartitionTable() {
    const std::string head = ReadWholeFile(image_).substr(0, 512);
    // On each failed check the old offset stays, so the tools go on looking where they did before.
    if (head.size() < 512) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(head.data());
    if (p[510] != 0x55 || p[511] != 0xAA || p[446 + 4] == 0) return false;
    const uint32_t start = le::Load32(p + 446 + 8);
    if (start == 0) return false;
    offset_ = start;
    return true;
}

std::string CardImage::MtoolsImage() const {
    // mtools wants bytes: sector 63 becomes 32256. The product is widened first, as 32 bits would
    // overflow from 4 GB on.
    return offset_ == 0 ? image_ : image_ + "@@" + std::to_string(uint64_t(offset_) * 512);
}

ToolResult CardImage::Mtools(const std::string& tool, std::vector<std::string> args) const {
    std::vector<std::string> argv = {tool, "-i", MtoolsImage()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
}

void CardImage::PutFile(const std::string& cardPath, const std::string& content) const {
    const std::string host = folder_ + "/put.bin";
    WriteWholeFile(host, content);
    const ToolResult r = Mtools("mcopy", {"-o", host, "::" + cardPath});
    if (r.exitCode != 0) throw std::runtime_error("mcopy: " + r.output);
}

std::string CardImage::GetFile(const std::string& cardPath, bool* ok) const {
    const std::string host = folder_ + "/get.bin";
    // Removes the last copy, so a failed mcopy gives an empty string and not the previous file's
    // bytes.
    std::filesystem::remove(host);
    const ToolResult r = Mtools("mcopy", {"-n", "::" + cardPath, host});
    if (ok != nullptr) *ok = r.exitCode == 0;
    return ReadWholeFile(host);
}

std::string CardImage::CopyOut() const {
    const std::string host = folder_ + "/tree";
    // Starts from an empty folder, so files of an earlier copy cannot mix in. The returned tree
    // lasts until the next call or the card's end.
    std::filesystem::remove_all(host);
    std::filesystem::create_directory(host);
    const ToolResult r = Mtools("mcopy", {"-s", "-n", "-Q", "::/*", host});
    if (r.exitCode != 0) throw std::runtime_error("mcopy -s: " + r.output);
    return host;
}

std::vector<std::string> CardImage::Tree() const {
    const ToolResult r = Mtools("mdir", {"-/", "-b", "-a", "::/"});
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        // The output also carries error text, so lines without the image prefix are dropped. The
        // exit code is not looked at: a failed listing looks like an empty card.
        if (line.rfind("::/", 0) == 0) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

ToolResult CardImage::Fsck() const {
    if (offset_ == 0) return RunTool({"fsck.fat", "-n", image_});
    const std::string part = folder_ + "/partition.img";
    WriteWholeFile(part, ReadWholeFile(image_).substr(uint64_t(offset_) * 512));
    return RunTool({"fsck.fat", "-n", part});
}

std::shared_ptr<scsi::SimCardReader> CardImage::OpenReader(bool writeProtected) const {
    scsi::SimCardReaderSettings settings;
    settings.imagePath = image_;
    settings.writeProtected = writeProtected;
    return scsi::SimCardReader::Open(settings);
}

std::shared_ptr<scsi::SimCardReader> CardImage::MapAs(char letter, bool writeProtected) const {
    auto reader = OpenReader(writeProtected);
    // Without a reader the letter stays unmapped, and the caller gets the null pointer.
    if (reader) platform::fat::MapCardDrive(letter, reader);
    return reader;
}

}  // namespace fat_test
