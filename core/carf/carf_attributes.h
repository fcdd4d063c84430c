// Attribute records: BE16 tag, BE16 record length counting its own four bytes, then the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/carf/carf_format.h"
#include "core/carf/carf_result.h"

namespace carf {

struct AudioFormat {
    uint8_t codec = 0;              // AudioCodec
    uint8_t quantizationIndex = 0;  // 0 16 bit, 1 20 bit, 2 24 bit
    uint8_t channelCode = 0;        // 0 one channel, 1 two, 3-6 for 3-6 channels
    uint8_t sampleRateIndex = 0;    // see SampleRateIndex
    uint8_t bitRate = 0;            // kbit/s per channel
};

struct PictureFormat {
    uint8_t codec = 0;        // PictureCodec
    uint8_t chrominance = 0;  // 0 4:2:2, 1 4:2:0
    uint16_t width = 0;
    uint16_t height = 0;
};

struct MovingPictureFormat {
    uint8_t codec = 0;  // 0 MPEG1, 1 MPEG2
    uint16_t width = 0;
    uint16_t height = 0;
};

struct TextFormat {
    uint8_t encoding = 0;
    uint8_t type = 0;  // 0 plain, 1 XML
};

// One record as found in an attribute area; the body stays in the caller's buffer.
struct AttributeRecord {
    uint16_t tag = 0;
    size_t bodyOffset = 0;  // within the area
    size_t bodyLength = 0;
};

// The records of one block in stored order, with the known tags decoded.
struct Attributes {
    std::vector<AttributeRecord> records;
    std::optional<AudioFormat> audio;
    std::optional<PictureFormat> picture;
    std::optional<MovingPictureFormat> movingPicture;
    std::optional<TextFormat> text;
    std::optional<std::string> mimeType;
};

// Walks the area record by record. A record shorter than its own header (a length of 0 would never
// advance), longer than what is left, or with a body shorter than its tag needs refuses the whole area.
CarfResult ReadAttributes(const uint8_t* area, size_t length, Attributes& out);

// Each appends one complete record to `out`.
void AppendAudioFormatRecord(const AudioFormat& format, std::vector<uint8_t>& out);
void AppendPictureFormatRecord(const PictureFormat& format, std::vector<uint8_t>& out);

// Field values of the audio format; false for a value the format cannot carry.
bool SampleRateIndex(uint32_t sampleRate, uint8_t& index);
bool SampleRateOfIndex(uint8_t index, uint32_t& sampleRate);
bool ChannelCode(uint32_t channels, uint8_t& code);
bool QuantizationIndex(uint32_t bitsPerSample, uint8_t& index);

}  // namespace carf
