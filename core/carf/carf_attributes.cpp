/*
 * Translates between attribute records in bytes and the structs that describe them. Reading walks
 * the area in one pass, checks each record's length against the space left and its tag's minimum,
 * then lists the record and decodes it if the tag is known. Writing appends a whole record behind
 * whatever the vector already holds. The remaining functions turn rates, channel counts and sample
 * sizes into the codes stored in an audio record.
 */
#include "core/carf/carf_attributes.h"

#include <iterator>

#include "big_endian.h"
#include "core/carf/carf_sample_rates.h"

namespace carf {

namespace {

// Smallest body DecodeKnownBody may index without a check of its own, for example 8 - 4 = 4 bytes
// for audio. MIME types and unknown tags give 0, so a body of any length is accepted for them. A
// new fixed-size tag needs a case both here and in the decoder.
size_t BodySizeNeeded(uint16_t tag)
{
    switch (static_cast<AttributeTag>(tag)) {
    case AttributeTag::kAudioFormat: return kAudioFormatRecordSize - kAttributeRecordHeaderSize;
    case AttributeTag::kPictureFormat: return kPictureFormatRecordSize - kAttributeRecordHeaderSize;
    case AttributeTag::kMovingPicture: return kMovingPictureRecordSize - kAttributeRecordHeaderSize;
    case AttributeTag::kText: return kTextRecordSize - kAttributeRecordHeaderSize;
    default: return 0;
    }
}

// Relies on ReadAttributes having compared the body length with BodySizeNeeded. Extra bytes in a
// fixed-size body are ignored. If a tag occurs twice, the later record replaces the decoded value,
// while the record list keeps both.
void DecodeKnownBody(uint16_t tag, const uint8_t* body, size_t length, Attributes& out)
{
    switch (static_cast<AttributeTag>(tag)) {
    case AttributeTag::kAudioFormat:
        // The second byte holds two fields: 0x26 splits into quantization index 2 (24 bit) and
        // channel code 6 (six channels).
        out.audio = AudioFormat{body[0], static_cast<uint8_t>(body[1] >> 4), static_cast<uint8_t>(body[1] & 0x0F),
                                body[2], body[3]};
        break;
    case AttributeTag::kPictureFormat:
        out.picture = PictureFormat{body[0], body[1], be::Load16(body + 2), be::Load16(body + 4)};
        break;
    case AttributeTag::kMovingPicture:
        // Byte 1 is skipped here, whereas the picture format keeps its chrominance there.
        out.movingPicture = MovingPictureFormat{body[0], be::Load16(body + 2), be::Load16(body + 4)};
        break;
    case AttributeTag::kText:
        out.text = TextFormat{body[0], body[1]};
        break;
    case AttributeTag::kMimeType:
        // The length comes from the record, not from a terminator; an empty body gives a present
        // but empty string.
        out.mimeType = std::string(reinterpret_cast<const char*>(body), length);
        break;
    }
}

void AppendRecordHeader(uint16_t tag, size_t recordLength, std::vector<uint8_t>& out)
{
    uint8_t head[kAttributeRecordHeaderSize];
    be::Store16(head, tag);
    be::Store16(head + 2, static_cast<uint16_t>(recordLength));
    out.insert(out.end(), head, head + sizeof head);
}

}  // namespace

CarfResult ReadAttributes(const uint8_t* area, size_t length, Attributes& out)
{
    out = Attributes{};
    size_t position = 0;
    while (position < length) {
        const size_t left = length - position;
        if (left < kAttributeRecordHeaderSize)
            return kCarfBadAttributeRecord;
        const uint16_t tag = be::Load16(area + position);
        const size_t recordLength = be::Load16(area + position + 2);
        // The lower bound keeps the subtraction below from wrapping, and the upper bound keeps the
        // body inside the area. With 10 bytes left, lengths 4 to 10 pass.
        if (recordLength < kAttributeRecordHeaderSize || recordLength > left)
            return kCarfBadAttributeRecord;
        const size_t bodyLength = recordLength - kAttributeRecordHeaderSize;
        if (bodyLength < BodySizeNeeded(tag))
            return kCarfAttributeBodyShort;
        const size_t bodyOffset = position + kAttributeRecordHeaderSize;
        // Records listed before a refused one stay in the output, so the result code decides
        // whether it is complete.
        out.records.push_back(AttributeRecord{tag, bodyOffset, bodyLength});
        DecodeKnownBody(tag, area + bodyOffset, bodyLength, out);
        position += recordLength;
    }
    return kCarfOk;
}

void AppendAudioFormatRecord(const AudioFormat& format, std::vector<uint8_t>& out)
{
    AppendRecordHeader(static_cast<uint16_t>(AttributeTag::kAudioFormat), kAudioFormatRecordSize, out);
    out.push_back(format.codec);
    // Masking keeps an oversized channel code out of the quantization bits; index 2 with code 6
    // gives 0x26.
    out.push_back(static_cast<uint8_t>((format.quantizationIndex << 4) | (format.channelCode & 0x0F)));
    out.push_back(format.sampleRateIndex);
    out.push_back(format.bitRate);
}

void AppendPictureFormatRecord(const PictureFormat& format, std::vector<uint8_t>& out)
{
    AppendRecordHeader(static_cast<uint16_t>(AttributeTag::kPictureFormat), kPictureFormatRecordSize, out);
    uint8_t body[6] = {format.codec, format.chrominance};
    be::Store16(body + 2, format.width);
    be::Store16(body + 4, format.height);
    out.insert(out.end(), body, body + sizeof body);
}

// The index is the rate's position in kSampleRates, so 44100 gives 1, and reordering that table
// would change the stored format. The output is untouched when the rate is not listed.
bool SampleRateIndex(uint32_t sampleRate, uint8_t& index)
{
    for (size_t i = 0; i < std::size(kSampleRates); ++i) {
        if (kSampleRates[i] == sampleRate) {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

bool SampleRateOfIndex(uint8_t index, uint32_t& sampleRate)
{
    if (index >= std::size(kSampleRates))
        return false;
    sampleRate = kSampleRates[index];
    return true;
}

// One and two channels become 0 and 1, while 3 to 6 stand for themselves, so code 2 is never
// produced.
bool ChannelCode(uint32_t channels, uint8_t& code)
{
    if (channels == 1 || channels == 2) {
        code = static_cast<uint8_t>(channels - 1);
        return true;
    }
    if (channels >= 3 && channels <= 6) {
        code = static_cast<uint8_t>(channels);
        return true;
    }
    return false;
}

bool QuantizationIndex(uint32_t bitsPerSample, uint8_t& index)
{
    switch (bitsPerSample) {
    case 16: index = 0; return true;
    case 20: index = 1; return true;
    case 24: index = 2; return true;
    default: return false;
    }
}

}  // namespace carf
