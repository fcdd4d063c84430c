// The file operations that the management information makes on a card's SD_AUDIO folder. The system
// implementation goes through the platform layer's file calls on the card's drive letter; the seam lets
// the tests put a failing disk under a save and the fuzz targets load files kept in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sdaudio {

// Attributes of every management and object file the plug-in writes.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kCardFileAttributes = kAttrReadOnly | kAttrHidden | kAttrArchive;

class CardFiles {
public:
    virtual ~CardFiles() = default;

    // Reads at most `capacity` bytes from the start of an existing file, opened with shared-nothing read
    // access. kSdOk, kSdNoFile (the file does not exist; the buffer is left alone), kSdOpenFailed or
    // kSdReadFailed.
    virtual int ReadFile(const std::string& path, uint8_t* buffer, size_t capacity, size_t* bytesRead) = 0;
    // Creates the file anew with exclusive write access and writes `data` with one write. kSdOk,
    // kSdOpenFailed, or the write codes kSdWriteProtected, kSdCardFull, kSdWriteFailed.
    virtual int WriteNewFile(const std::string& path, const uint8_t* data, size_t size) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool FileSize(const std::string& path, uint64_t* size) = 0;
    virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Remove(const std::string& path) = 0;
    // Free bytes and cluster size of the volume that holds `directory`; false when it cannot be queried.
    virtual bool FreeSpace(const std::string& directory, uint64_t* freeBytes, uint64_t* clusterBytes) = 0;
    // Last-write time in seconds since 1970 as a 32-bit value; 0 for a missing file.
    virtual uint32_t ModificationTime(const std::string& path) = 0;
};

// The platform layer's files; null when the library was built without the layer.
CardFiles* SystemCardFiles();

} // namespace sdaudio
