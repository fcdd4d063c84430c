// Small file helpers of the track extras: a writer that hands a card file whole clusters and leaves it
// hidden and read-only, a reader of one file, and the deleters of private files and of pictures. Paths
// carry their drive letter ("X:\..."); drive numbers count 1 = A:.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cardplug {

constexpr uint32_t kFileBadPath = 5;          // no drive letter, or a null argument
constexpr uint32_t kFileNullWriter = 0x10000001;
constexpr uint32_t kFileNullOut = 0x10000002;
constexpr uint32_t kFileOpenFailed = 0x10000;
constexpr uint32_t kFileWriteFailed = 0x10010;
constexpr uint32_t kFileOutOfMemory = 16;
constexpr uint32_t kFileNothingRead = 64;

// Writes a file in whole clusters of its volume; only the close writes a partial one (or a
// write-and-flush, which must leave everything given in the file).
class BufferedFileWriter {
public:
    using ProgressHook = std::function<void(unsigned percent)>;
    // 0, kFileBadPath, kFileNullOut, kFileOpenFailed, kFileOutOfMemory. An existing file is replaced.
    static uint32_t Open(const char* path, ProgressHook hook, uint64_t expectedBytes,
                         std::unique_ptr<BufferedFileWriter>* out);
    ~BufferedFileWriter();
    BufferedFileWriter(const BufferedFileWriter&) = delete;
    BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

    // 0, kFileBadPath (null data), kFileWriteFailed.
    uint32_t Write(const uint8_t* data, uint32_t length);
    uint32_t WriteAndFlush(const uint8_t* data, uint32_t length);
    // Writes what is left, closes the file and makes it hidden and read-only: the last write's code.
    uint32_t Close();
    uint64_t BytesWritten() const { return written_; }

private:
    BufferedFileWriter() = default;
    uint32_t WriteBuffer();

    std::string path_;
    FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_; // one cluster
    size_t fill_ = 0;
    uint64_t expected_ = 0;
    uint64_t written_ = 0;
    uint32_t last_ = 0;
    ProgressHook hook_;
};

// The null-checking forms of the track extras.
uint32_t BufferedWrite(BufferedFileWriter* writer, const uint8_t* data, uint32_t length);
uint32_t BufferedWriteAndFlush(BufferedFileWriter* writer, const uint8_t* data, uint32_t length);
// Closes and frees the writer; kFileBadPath when there was none.
uint32_t BufferedClose(std::unique_ptr<BufferedFileWriter> writer);

// Reads one file from its start.
class OneFileReader {
public:
    ~OneFileReader() { Close(); }
    // 0 or kFileOpenFailed; a file still open is closed first.
    uint32_t Open(const char* path);
    // 0 with `count` bytes; kFileNothingRead at the end or on a failed read; kFileNullWriter when no file
    // is open; kFileNullOut for a null buffer or count.
    uint32_t Read(uint32_t length, uint8_t* buffer, uint32_t* count);
    void Close();

private:
    FILE* file_ = nullptr;
};

// Each makes its files writable and deletes them; a missing file is no failure.
// "X:\private\TALVERON\QUOR\V1.0\CRF<n>.crn" for each number.
void DeletePrivateFiles(unsigned drive, const uint16_t* numbers, unsigned count);
// "X:\SD_AUDIO\POB<n>.JPG" and "POB<n>.SP1".
void DeletePictureFiles(unsigned drive, unsigned number);

std::string PrivateFilePath(unsigned drive, unsigned number);

} // namespace cardplug
