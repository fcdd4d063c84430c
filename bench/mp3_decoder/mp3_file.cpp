#include "bench/mp3_decoder/mp3_file.h"

#include <algorithm>
#include <cstring>

#include "codecs/mp3/frame_header.h"
#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/mp3_dec_if.h"

namespace mp3tools {

bool SplitFrames(std::vector<uint8_t> bytes, Mp3File* file, std::string* error)
{
    size_t begin = 0;
    size_t end = bytes.size();
    if (end >= 10 && std::memcmp(bytes.data(), "ID3", 3) == 0) {
        const size_t tagSize = (size_t(bytes[6] & 0x7F) << 21) | (size_t(bytes[7] & 0x7F) << 14) |
                               (size_t(bytes[8] & 0x7F) << 7) | size_t(bytes[9] & 0x7F);
        begin = 10 + tagSize + ((bytes[5] & 0x10) ? 10 : 0);
        if (begin > end)
            begin = end;
    }
    if (end - begin >= 128 && std::memcmp(bytes.data() + end - 128, "TAG", 3) == 0)
        end -= 128;

    file->frames.clear();
    size_t offset = begin;
    while (end - offset >= 4) {
        mp3::FrameHeader h;
        if (!mp3::ParseFrameHeader(bytes.data() + offset, &h) || h.layer != 3) {
            *error = "no valid layer III frame header at byte " + std::to_string(offset);
            return false;
        }
        const size_t size = static_cast<size_t>(mp3::FrameBytes(h));
        if (size > end - offset)
            break;  // a last frame cut short
        if (file->frames.empty()) {
            file->sampleRate = mp3::SamplingFrequencyHz(h.mpeg1, h.frequencyIndex);
            file->channels = h.channels;
        }
        file->frames.push_back({offset, size});
        offset += size;
    }
    if (file->frames.empty()) {
        *error = "no MPEG audio frames";
        return false;
    }
    file->bytes = std::move(bytes);
    return true;
}

bool DecodeFile(const Mp3File& file, std::vector<int16_t>* pcm, std::string* error, bool keep)
{
    constexpr size_t kBatch = 64;
    constexpr size_t kBatchSamples = 294912 / 2;
    pcm->clear();
    if (Mp3DecIfOpen() != 1) {
        *error = "decoder could not be opened";
        return false;
    }
    if (Mp3DecIfStart(1, 3, file.channels) < 0) {
        Mp3DecIfClose();
        *error = "decoder could not be started";
        return false;
    }
    // Kept PCM is decoded in place at the end of the output; discarded PCM reuses one batch.
    pcm->resize(keep ? file.frames.size() * 2304 : kBatchSamples);
    size_t written = 0;
    bool ok = true;
    for (size_t first = 0; first < file.frames.size(); first += kBatch) {
        // Frames of one batch are back to back in the file.
        const size_t last = std::min(file.frames.size(), first + kBatch) - 1;
        const size_t from = file.frames[first].offset;
        const size_t to = file.frames[last].offset + file.frames[last].size;
        const size_t at = keep ? written : 0;
        const size_t room = std::min(kBatchSamples, pcm->size() - at);
        int bytes = 0;
        if (Mp3DecIfDecode(file.bytes.data() + from, static_cast<int>(to - from), pcm->data() + at,
                           static_cast<int>(room * 2), &bytes) < 0) {
            *error = "frames at byte " + std::to_string(from) + " could not be decoded";
            ok = false;
            break;
        }
        written += static_cast<size_t>(bytes) / 2;
    }
    pcm->resize(keep ? written : 0);
    Mp3DecIfEnd();
    Mp3DecIfClose();
    return ok;
}

}  // namespace mp3tools
