// 16-bit PCM WAV files read and written as they go, so that a harness's memory does not grow with the
// length of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "output_file.h"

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
    // True once the file ended before the data size its header gives (a streamed header's size, 0 or
    // 0xFFFFFFFF, gives none).
    bool Cut() const { return cut_; }

    uint32_t SampleRate() const { return sampleRate_; }
    uint16_t Channels() const { return channels_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t remaining_ = 0;
    bool sized_ = false;
    bool cut_ = false;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
};

// Writes the header at once and the PCM as it comes; Finish puts the lengths into the header and the file in
// its place. A file never finished is removed.
class WavFileWriter {
public:
    WavFileWriter() = default;
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    bool Open(const std::string& path, uint32_t sampleRate, uint16_t channels, std::string* error);
    // Little-endian 16-bit samples, interleaved.
    bool Write(const uint8_t* data, size_t bytes);
    bool Finish(std::string* error);

private:
    OutputFile output_;
    uint64_t dataBytes_ = 0;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
    bool failed_ = false;
};

}  // namespace testsupport
