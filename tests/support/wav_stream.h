// 16-bit PCM WAV files read and written as they go, so that a harness's memory does not grow with the
// length of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

// Reads the header up to the data chunk, then hands out the PCM bytes piece by piece.
class WavFileReader {
public:
    WavFileReader() = default;
    ~WavFileReader();
    WavFileReader(const WavFileReader&) = delete;
    WavFileReader& operator=(const WavFileReader&) = delete;

    // False with a reason when the file cannot be read or is not 16-bit PCM.
    bool Open(const std::string& path, std::string* error);
    // Up to `bytes` PCM bytes into `data`; fewer only at the end of the data.
    size_t Read(uint8_t* data, size_t bytes);

    uint32_t SampleRate() const { return sampleRate_; }
    uint16_t Channels() const { return channels_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t remaining_ = 0;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
};

// Writes the header at once and the PCM as it comes; Finish puts the lengths into the header.
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    bool Open(const std::string& path, uint32_t sampleRate, uint16_t channels, std::string* error);
    // Little-endian 16-bit samples, interleaved.
    bool Write(const uint8_t* data, size_t bytes);
    bool Finish(std::string* error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t dataBytes_ = 0;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
    bool failed_ = false;
};

}  // namespace testsupport
