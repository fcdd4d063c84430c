// ADTS files for the harness, the benchmark and the tests: the fixed header of a frame, a whole file
// split into its frames, and a file read frame by frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace aacbench {

struct AdtsHeader {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t length = 0;  // of the whole frame, header included
};

constexpr size_t kAdtsHeaderBytes = 7;

// Reads the header at p (7 bytes); false when the syncword or the frame length is wrong.
bool ParseAdtsHeader(const uint8_t* p, AdtsHeader* header);

struct AdtsStream {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    std::vector<std::vector<uint8_t>> frames;
};

// Reads the frames of an ADTS byte stream; the rate and channel count come from the first
// header. False with a reason when the stream does not start with a usable header.
bool SplitAdts(const std::vector<uint8_t>& bytes, AdtsStream* stream, std::string* error);

// Reads an ADTS file one frame at a time, so memory does not grow with the file.
class AdtsReader {
public:
    AdtsReader() = default;
    ~AdtsReader();
    AdtsReader(const AdtsReader&) = delete;
    AdtsReader& operator=(const AdtsReader&) = delete;

    // Opens the file and reads the first header; false with a reason.
    bool Open(const std::string& path, std::string* error);
    const AdtsHeader& First() const { return first_; }
    // The next whole frame into frame[0..capacity); 1 a frame, 0 the end of the file, -1 a bad
    // header, a frame larger than capacity or a frame cut short (the reason in *error).
    int Next(uint8_t* frame, uint32_t capacity, uint32_t* length, std::string* error);

private:
    std::FILE* file_ = nullptr;
    AdtsHeader first_;
    uint64_t offset_ = 0;
};

}  // namespace aacbench
