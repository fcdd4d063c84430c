// Reading an MP3 file for the harness, the benchmark and the tests: the ID3v2 tag at the front and
// the ID3v1 tag at the end are skipped as the reader units do, the rest is cut into whole frames.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace mp3tools
