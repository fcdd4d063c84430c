// Card files kept in memory, for the fuzz targets and the tests that need no drive: paths compare
// without regard to case, as on the card's FAT file system.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "card/plugin/sdaudio/card_files.h"

namespace sdaudio {

class MemoryCardFiles : public CardFiles {
public:
    struct File {
        std::vector<uint8_t> bytes;
        uint32_t attributes = kAttrNormal;
        uint32_t time = 1;
    };

    void Put(const std::string& path, std::vector<uint8_t> bytes);
    const File* Find(const std::string& path) const;

    int ReadFile(const std::string& path, uint8_t* buffer, size_t capacity, size_t* bytesRead) override;
    int WriteNewFile(const std::string& path, const uint8_t* data, size_t size) override;
    bool Exists(const std::string& path) override;
    bool FileSize(const std::string& path, uint64_t* size) override;
    bool SetAttributes(const std::string& path, uint32_t attributes) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    bool FreeSpace(const std::string& directory, uint64_t* freeBytes, uint64_t* clusterBytes) override;
    uint32_t ModificationTime(const std::string& path) override;

    uint64_t freeBytes = 64u << 20;
    uint64_t clusterBytes = 512;

private:
    static std::string Key(const std::string& path);
    std::map<std::string, File> files_;
    uint32_t clock_ = 1;
};

} // namespace sdaudio
