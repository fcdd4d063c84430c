// Title packages for the transfer tests: a CARF container of audio blocks and a description block,
// made field by field with the shared codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardplug_test {

struct TestTrack {
    std::string id;
    std::string name;
    std::string artist;
    std::string isrc;
    std::vector<uint8_t> audio;  // the audio block's data (ADTS or MPEG frames)
    uint8_t codec = 0;            // 0 AAC, 5 MP3, 10 MP3 of variable rate
    uint8_t rateIndex = 1;        // 44.1 kHz
    uint8_t channelCode = 1;      // two channels
    uint8_t bitRate = 64;
    int32_t durationMs = 0;
    std::string extraMetadata;    // more attributes of METADATA, written as they stand
    std::string audioCelOverride; // empty: package-form reference to the track's block
};

struct TestPackage {
    uint8_t packageId[32] = {};
    std::vector<TestTrack> tracks;
    std::string encoding = "shift_jis";
    std::vector<uint8_t> Bytes() const;
    std::string Description() const;
    // The AUDIO_CEL text of track i ("<package id>?<block id>").
    std::string AudioCel(size_t i) const;
    // The offset of track i's audio data in Bytes().
    uint32_t AudioOffset(size_t i) const;
};

// Deterministic bytes.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);

// ADTS frames of `size` bytes each (header included) at 44.1 kHz stereo; the payload is a pattern.
std::vector<uint8_t> AdtsFrames(unsigned frames, unsigned size, uint32_t seed);

} // namespace cardplug_test
