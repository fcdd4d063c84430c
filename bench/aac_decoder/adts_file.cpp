/*
 * Reads ADTS audio through one shared header parser, either splitting bytes already in memory into
 * frames or pulling frames one at a time from an open file. Both ways step from header to header
 * by the frame length the header gives; neither searches for another syncword after a bad header.
 * Next may be called only after Open has succeeded, because Open sets the file handle and rewinds
 * it.
 */
#include "adts_file.h"

#include <cstring>

#include "codecs/aac/common/sampling_rates.h"
#include "codecs/common/bit_reader.h"

namespace aacbench {

bool ParseAdtsHeader(const uint8_t* p, AdtsHeader* header)
{
    codecs::BitReader r(p, kAdtsHeaderBytes);
    // Fields are taken strictly in bit order, so each Skip must cover exactly the bits up to the
    // next field: 12 + 6 + 4 + 1 + 3 + 4 + 13 = 43 of the 56.
    if (r.Read(12) != 0xFFF)
        return false;
    r.Skip(1 + 2 + 1 + 2);  // ID, layer, protection_absent, profile
    const int samplingIndex = static_cast<int>(r.Read(4));
    r.Skip(1);
    header->channels = r.Read(3);
    r.Skip(4);
    header->length = r.Read(13);
    header->sampleRate = codecs::aac::SamplingRate(samplingIndex);
    // A length of 0 would keep SplitAdts at the same position for good, and one below 7 would make
    // the unsigned payload size in Next wrap around.
    return header->length >= kAdtsHeaderBytes;
}

bool SplitAdts(const std::vector<uint8_t>& bytes, AdtsStream* stream, std::string* error)
{
    size_t pos = 0;
    while (pos + kAdtsHeaderBytes <= bytes.size()) {
        AdtsHeader h;
        if (!ParseAdtsHeader(bytes.data() + pos, &h) || pos + h.length > bytes.size()) {
            *error = "bad ADTS header at byte " + std::to_string(pos);
            return false;
        }
        if (stream->frames.empty()) {
            stream->sampleRate = h.sampleRate;
            stream->channels = h.channels;
        }
        stream->frames.emplace_back(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + h.length));
        pos += h.length;
    }
    if (stream->frames.empty()) {
        *error = "no ADTS frames";
        return false;
    }
    return true;
}

AdtsReader::~AdtsReader()
{
    if (file_)
        std::fclose(file_);
}

bool AdtsReader::Open(const std::string& path, std::string* error)
{
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        *error = "cannot read " + path;
        return false;
    }
    uint8_t head[kAdtsHeaderBytes];
    if (std::fread(head, 1, kAdtsHeaderBytes, file_) != kAdtsHeaderBytes || !ParseAdtsHeader(head, &first_)) {
        *error = "no ADTS frames";
        return false;
    }
    return std::fseek(file_, 0, SEEK_SET) == 0;
}

int AdtsReader::Next(uint8_t* frame, uint32_t capacity, uint32_t* length, std::string* error)
{
    AdtsHeader h;
    const size_t got = std::fread(frame, 1, kAdtsHeaderBytes, file_);
    if (got == 0)
        return 0;
    if (got < kAdtsHeaderBytes)
        return 0;  // trailing bytes too short for a header are ignored, as by SplitAdts
    // The capacity test must come before the payload read; the header is already in frame by then,
    // so the buffer needs room for 7 bytes in any case.
    if (!ParseAdtsHeader(frame, &h) || h.length > capacity ||
        std::fread(frame + kAdtsHeaderBytes, 1, h.length - kAdtsHeaderBytes, file_) != h.length - kAdtsHeaderBytes) {
        *error = "bad ADTS header at byte " + std::to_string(offset_);
        return -1;
    }
    offset_ += h.length;
    *length = h.length;
    return 1;
}

}  // namespace aacbench
