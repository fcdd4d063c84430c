/*
 * Cuts MP3 data into whole layer III frames and decodes them, either from a buffer in memory or
 * from a file read step by step. SplitFrames and Mp3Reader apply the same tag and header rules:
 * both narrow the data to a range between the tags, then walk it from header to header, each
 * header giving the distance to the next. DecodeFile takes the spans SplitFrames recorded and
 * feeds them to the decoder in batches. Mp3Reader must be opened first; after that each Next call
 * relies on the file position and offset_ moving together.
 */
#include "bench/mp3_decoder/mp3_file.h"

#include <algorithm>
#include <cstring>

#include "codecs/mp3/frame_header.h"
#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/mp3_dec_if.h"

namespace mp3tools {
namespace {

constexpr size_t kId3v1Bytes = 128;

// Bytes of the ID3v2 tag that starts with these ten bytes (footer included), or 0 when none does.
size_t Id3v2Bytes(const uint8_t* head)
{
    if (std::memcmp(head, "ID3", 3) != 0)
        return 0;
    // The size is stored in four bytes of seven bits each, high part first. Bytes 0, 0, 2, 1 give
    // 2 * 128 + 1 = 257, so the whole tag takes 267 bytes, or 277 with a footer. The caller must
    // supply all ten header bytes.
    const size_t tagSize = (size_t(head[6] & 0x7F) << 21) | (size_t(head[7] & 0x7F) << 14) |
                           (size_t(head[8] & 0x7F) << 7) | size_t(head[9] & 0x7F);
    return 10 + tagSize + ((head[5] & 0x10) ? 10 : 0);
}

std::string NoFrameAt(uint64_t offset) { return "no valid layer III frame header at byte " + std::to_string(offset); }

}  // namespace

bool SplitFrames(std::vector<uint8_t> bytes, Mp3File* file, std::string* error)
{
    size_t begin = 0;
    size_t end = bytes.size();
    // Clamped because the tag's stated size may run past the data; end - begin would otherwise
    // wrap around.
    if (end >= 10)
        begin = std::min(end, Id3v2Bytes(bytes.data()));
    if (end - begin >= kId3v1Bytes && std::memcmp(bytes.data() + end - kId3v1Bytes, "TAG", 3) == 0)
        end -= kId3v1Bytes;

    file->frames.clear();
    size_t offset = begin;
    while (end - offset >= 4) {
        mp3::FrameHeader h;
        if (!mp3::ParseFrameHeader(bytes.data() + offset, &h) || h.layer != 3) {
            *error = NoFrameAt(offset);
            return false;
        }
        const size_t size = static_cast<size_t>(mp3::FrameBytes(h));
        // Compared with the bytes left, which keeps offset from passing end and the unsigned
        // subtraction in the loop condition valid.
        if (size > end - offset)
            break;  // a last frame cut short
        // Rate and channel count come from the first frame alone; later frames are not compared
        // with it.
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
    // Moved only now, since the loop reads from bytes. The spans count from the start of the whole
    // buffer, tags included, so they fit file->bytes unchanged.
    file->bytes = std::move(bytes);
    return true;
}

bool DecodeFile(const Mp3File& file, std::vector<int16_t>* pcm, std::string* error, bool keep)
{
    constexpr size_t kBatch = 64;
    // Room for one full batch in 16-bit samples: 64 frames of 2304 samples are 147456, which is
    // 294912 bytes.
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
        // Counted in samples and doubled to bytes for the call. With 100 frames kept, the output
        // holds 230400 samples; if the first batch fills 147456, the second gets the remaining
        // 82944, just enough for its 36 frames.
        const size_t room = std::min(kBatchSamples, pcm->size() - at);
        int bytes = 0;
        if (Mp3DecIfDecode(file.bytes.data() + from, static_cast<int>(to - from), pcm->data() + at,
                           static_cast<int>(room * 2), &bytes) < 0) {
            *error = "frames at byte " + std::to_string(from) + " could not be decoded";
            ok = false;
            // Leaves the loop rather than the function, so the decoder is still ended and closed,
            // and kept PCM is trimmed to what was decoded before the failure.
            break;
        }
        written += static_cast<size_t>(bytes) / 2;
    }
    pcm->resize(keep ? written : 0);
    Mp3DecIfEnd();
    Mp3DecIfClose();
    return ok;
}

Mp3Reader::~Mp3Reader()
{
    if (file_)
        std::fclose(file_);
}

bool Mp3Reader::Open(const std::string& path, std::string* error)
{
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) {
        *error = "cannot read " + path;
        return false;
    }
    end_ = static_cast<uint64_t>(std::ftell(file_));
    uint8_t head[10];
    // A file under ten bytes, or a failed read, leaves offset_ at 0, as if there were no tag.
    if (end_ >= 10 && std::fseek(file_, 0, SEEK_SET) == 0 && std::fread(head, 1, 10, file_) == 10)
        offset_ = std::min<uint64_t>(end_, Id3v2Bytes(head));
    uint8_t tag[3];
    if (end_ - offset_ >= kId3v1Bytes && std::fseek(file_, static_cast<long>(end_ - kId3v1Bytes), SEEK_SET) == 0 &&
        std::fread(tag, 1, 3, file_) == 3 && std::memcmp(tag, "TAG", 3) == 0)
        end_ -= kId3v1Bytes;
    mp3::FrameHeader h;
    // The size test comes first so that no header is read past the audio; head is reused for its
    // four bytes.
    if (end_ - offset_ < 4 || std::fseek(file_, static_cast<long>(offset_), SEEK_SET) != 0 ||
        std::fread(head, 1, 4, file_) != 4 || !mp3::ParseFrameHeader(head, &h) || h.layer != 3) {
        *error = end_ - offset_ < 4 ? std::string("no MPEG audio frames") : NoFrameAt(offset_);
        return false;
    }
    sampleRate_ = mp3::SamplingFrequencyHz(h.mpeg1, h.frequencyIndex);
    channels_ = h.channels;
    mpeg1_ = h.mpeg1;
    // Reading the header moved the file position, so it is set back to the frame's start, where
    // Next expects it.
    return std::fseek(file_, static_cast<long>(offset_), SEEK_SET) == 0;
}

int Mp3Reader::Next(uint8_t* frame, size_t capacity, size_t* length, std::string* error)
{
    mp3::FrameHeader h;
    if (offset_ == end_)
        return 0;
    // Fewer bytes than a header: the file ends inside the last frame's header.
    if (end_ - offset_ < 4) {
        cutShort_ = true;
        return 0;
    }
    if (capacity < 4 || std::fread(frame, 1, 4, file_) != 4) {
        *error = "frame at byte " + std::to_string(offset_) + " could not be read";
        return -1;
    }
    if (!mp3::ParseFrameHeader(frame, &h) || h.layer != 3) {
        *error = NoFrameAt(offset_);
        return -1;
    }
    const size_t size = static_cast<size_t>(mp3::FrameBytes(h));
    // offset_ is left at the start of this frame, which is the position CutShortNote reports.
    if (size > end_ - offset_) {
        cutShort_ = true;
        return 0;
    }
    // The header is already in the buffer, so the rest goes in behind it: a 417-byte frame reads
    // 413 more bytes at frame + 4.
    if (size > capacity || std::fread(frame + 4, 1, size - 4, file_) != size - 4) {
        *error = "frame at byte " + std::to_string(offset_) + " could not be read";
        return -1;
    }
    // Advanced only after the whole frame is read, so error messages name the byte where the
    // failing frame begins.
    offset_ += size;
    *length = size;
    return 1;
}

std::string Mp3Reader::CutShortNote() const
{
    return "the file ends inside the frame at byte " + std::to_string(offset_) + ": that frame is cut short";
}

}  // namespace mp3tools
