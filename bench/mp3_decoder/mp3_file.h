// Reading an MP3 file for the harness, the benchmark and the tests: the ID3v2 tag at the front and
// the ID3v1 tag at the end are skipped as the reader units do, the rest is cut into whole frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mp3tools {

struct FrameSpan {
    size_t offset;
    size_t size;
};

struct Mp3File {
    std::vector<uint8_t> bytes;
    std::vector<FrameSpan> frames;  // whole layer III frames, in order
    int sampleRate = 0;
    int channels = 0;
};

// Strips the tags and cuts the audio into frames. False with a reason when the audio does not
// start with a frame, a frame header is invalid or not layer III, or something other than a frame
// follows a frame; a last frame cut short by the end of the file is dropped.
bool SplitFrames(std::vector<uint8_t> bytes, Mp3File* file, std::string* error);

// Decodes the file through the decoder's C entry points, up to 64 frames per call. With keep false
// the PCM is decoded and dropped (as a decoder writing to /dev/null does) and pcm ends empty.
bool DecodeFile(const Mp3File& file, std::vector<int16_t>* pcm, std::string* error, bool keep = true);

// Reads an MP3 file one frame at a time, the tags skipped as SplitFrames does, so memory does not
// grow with the file.
class Mp3Reader {
public:
    Mp3Reader() = default;
    ~Mp3Reader();
    Mp3Reader(const Mp3Reader&) = delete;
    Mp3Reader& operator=(const Mp3Reader&) = delete;

    // Opens the file and reads the first frame's header; false with a reason as SplitFrames gives.
    bool Open(const std::string& path, std::string* error);
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    bool Mpeg1() const { return mpeg1_; }
    // The next whole frame into frame[0..capacity); 1 a frame, 0 the end of the audio, -1 an invalid
    // header or a frame larger than capacity. A last frame cut short by the end of the file ends the
    // audio as the other decoders do: Next answers 0 and CutShort() says where that frame began.
    int Next(uint8_t* frame, size_t capacity, size_t* length, std::string* error);
    bool CutShort() const { return cutShort_; }
    // Where the last frame cut short begins, in words, for the caller's note.
    std::string CutShortNote() const;

private:
    std::FILE* file_ = nullptr;
    uint64_t offset_ = 0;
    uint64_t end_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
    bool mpeg1_ = true;
    bool cutShort_ = false;
};

}  // namespace mp3tools
