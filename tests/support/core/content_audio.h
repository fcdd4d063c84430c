// Content files around encoded audio, and their audio blocks registered for playing: what the stream
// harnesses and the end-to-end playback tests need to reach a track's audio through its pack reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_registry.h"

namespace test_support {

// A one-track .sdi file written by the content file writer around these ADTS frames (44.1 kHz stereo at
// 128 kbit/s, the encoder's defaults); its path, empty when the writer failed. `contentId` (32 bytes) is
// the id the finishing job hands the writer; null hands 32 zero bytes, as an operation that reports none.
std::string WriteAacContentFile(const std::string& folder, const std::vector<uint8_t>& adts, const char* name,
                                const uint8_t* contentId = nullptr);

// A package's audio block as a player takes it: the pack reference naming it, the player's factory ordinal
// (1 for AAC, 10 for MP3 frames) and the format the package records.
struct ContentAudio {
    std::string label;
    int ordinal = 1;
    bool formatSet = false;
    int32_t rate = 0, bits = 16, channels = 2, bitRate = 0;
};

// Reads the package at `path` and registers it and its audio block; false when it holds no audio block.
bool RegisterContentAudio(const std::string& path, IPackageRegistry& registry, ContentAudio& out);

}  // namespace test_support
