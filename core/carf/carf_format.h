// The CARF container's fixed layout: a 64-byte header, a table of 64-byte block headers, attribute
// records and the blocks' data. Every integer is big-endian and unsigned; every offset counts from the
// first byte of the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace carf {

constexpr size_t kHeaderSize = 64;
constexpr size_t kBlockHeaderSize = 64;
constexpr size_t kIdSize = 32;
constexpr uint8_t kMagic[4] = {'C', 'A', 'R', 'F'};
constexpr uint8_t kFormatByte = 1;
constexpr uint16_t kContentFileBlockHeaderLength = 64;
constexpr uint16_t kTitlePackageBlockHeaderLength = 0;

// Where block header `index` (0-based) starts.
constexpr uint64_t BlockHeaderOffset(uint64_t index) { return kHeaderSize + kBlockHeaderSize * index; }

enum class BlockType : uint16_t {
    kAudio = 0,
    kItem = 1,
    kDescriptor = 5,
    kIdList = 6,
};

constexpr uint8_t kAudioFlagPackReference = 1;

enum class AttributeTag : uint16_t {
    kAudioFormat = 0,
    kPictureFormat = 1,
    kMovingPicture = 2,
    kText = 3,
    kMimeType = 4,
};

constexpr size_t kAttributeRecordHeaderSize = 4;
constexpr size_t kAudioFormatRecordSize = 8;
constexpr size_t kPictureFormatRecordSize = 10;
constexpr size_t kMovingPictureRecordSize = 10;
constexpr size_t kTextRecordSize = 6;

// Byte 0 of the audio format.
enum class AudioCodec : uint8_t {
    kAac = 0,
    kMp3ConstantRate = 5,
    kMp3VariableRate = 10,
};

enum class PictureCodec : uint8_t { kJpeg = 0, kMpegIFrame = 1, kPng = 2 };

}  // namespace carf
