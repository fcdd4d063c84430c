/*
 * Finds the MPEG audio in a file, reads its format from a frame header near the start, and
 * measures play time by walking from frame to frame. The probe steps over tags or a RIFF wrapper
 * and, on success, leaves the stream at the data start. The frame count reads on from there and
 * uses the probed version, layer and rate to tell real headers from chance byte patterns.
 */
#include "stream/engine/mp3_probe.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/mp3/layer3_tables.h"
#include "little_endian.h"

namespace {

bool ReadAt(FILE* stream, long offset, int whence, void* data, size_t size)
{
    return std::fseek(stream, offset, whence) == 0 && std::fread(data, 1, size, stream) == size;
}

// The payload offset and size of the "data" chunk of a RIFF file.
bool FindRiffDataChunk(FILE* stream, long* start, int* size)
{
    // The first chunk follows the 12 bytes of "RIFF", the file size and the form type.
    long offset = 12;
    uint8_t chunk[8];
    while (ReadAt(stream, offset, SEEK_SET, chunk, sizeof(chunk))) {
        const uint32_t chunkSize = le::Load32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            *start = offset + 8;
            *size = chunkSize > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(chunkSize);
            return true;
        }
        // Computed in 64 bits because a chunk size near 4 GiB would overflow a 32-bit long. A
        // chunk of 5 bytes at offset 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        const int64_t next = int64_t(offset) + 8 + chunkSize + (chunkSize & 1);  // chunks are word-aligned
        if (next > 0x7FFFFFFF)
            return false;
        offset = static_cast<long>(next);
    }
    return false;
}

int LayerOf(uint8_t byte1) { return 4 - ((byte1 >> 1) & 3); }  // 1..3, 4 reserved

int VersionOf(uint8_t byte1)
{
    // Bits 3 mean MPEG-1 and 2 mean MPEG-2; the other two values give 0, which the probe rejects.
    switch ((byte1 >> 3) & 3) {
    case 3: return 1;
    case 2: return 2;
    default: return 0;
    }
}

}  // namespace

bool ProbeMp3File(FILE* stream, int* length, Mp3ProbeResult* out)
{
    *out = Mp3ProbeResult{};
    uint8_t tag[4];
    // The seek fails on a file shorter than 128 bytes, so such a file is refused here.
    if (!ReadAt(stream, -128, SEEK_END, tag, 3))
        return false;
    if (std::memcmp(tag, "TAG", 3) == 0)
        *length -= 128;
    if (!ReadAt(stream, 0, SEEK_SET, tag, 4))
        return false;
    long start = 0;
    if (std::memcmp(tag, "RIFF", 4) == 0) {
        if (!FindRiffDataChunk(stream, &start, length))
            return false;
    } else if (std::memcmp(tag, "ID3", 3) == 0) {
        uint8_t header[10];
        if (!ReadAt(stream, 0, SEEK_SET, header, sizeof(header)))
            return false;
        // The tag size has 7 bits in each byte, high byte first: 0, 0, 2, 1 gives 2 * 128 + 1 =
        // 257. The 10 header bytes are not included in it, so the audio then starts at 267.
        const long size = (long(header[6] & 0x7F) << 21) | (long(header[7] & 0x7F) << 14) | (long(header[8] & 0x7F) << 7) |
                          long(header[9] & 0x7F);
        start = size + 10;
        *length -= static_cast<int>(start);
    }
    out->dataStart = start;

    uint8_t window[1024];
    if (std::fseek(stream, start, SEEK_SET) != 0)
        return false;
    const size_t got = std::fread(window, 1, sizeof(window), stream);
    size_t at = got;
    // Looks for the sync pattern in the first 1024 bytes only; at stays equal to got when there is
    // none.
    for (size_t i = 0; i + 1 < got && i < 1023; ++i) {
        if (window[i] == 0xFF && (window[i + 1] & 0xF0) == 0xF0) {
            at = i;
            break;
        }
    }
    uint8_t h[4];
    // Reads the header again from the file, since a match near the end of the window may have
    // fewer than four bytes left in it.
    if (at >= got || !ReadAt(stream, start + static_cast<long>(at), SEEK_SET, h, 4)) {
        std::fseek(stream, start, SEEK_SET);
        return false;
    }
    std::fseek(stream, start, SEEK_SET);
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    out->version = VersionOf(h[1]);
    if (out->version == 0)
        return false;
    out->layer = LayerOf(h[1]);
    if (out->layer != 3)
        return false;
    const bool mpeg1 = out->version == 1;
    const int kbps = mp3::Layer3BitrateKbps(mpeg1, h[2] >> 4);  // 0 for free format and the forbidden index
    if (kbps == 0)
        return false;
    out->bitRate = kbps * 1000;
    // At 128000 bit/s a second takes 16000 bytes, so 4000000 bytes give 250 seconds. This assumes
    // a constant bit rate.
    out->seconds = *length > 0 ? *length / (out->bitRate / 8) : 0;
    out->sampleRate = mp3::SamplingFrequencyHz(mpeg1, (h[2] >> 2) & 3);
    if (out->sampleRate == 0)
        return false;
    if ((h[3] >> 6) == 3) {
        out->channels = 1;
        return false;
    }
    out->channels = 2;
    return true;
}

int CountMp3Frames(FILE* stream, int version, int layer, int sampleRate)
{
    const long origin = std::ftell(stream);
    if (origin < 0)
        return 0;
    // The rest of the stream is held in memory so that the walk below can step back after a false
    // header.
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), stream)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    if (std::fseek(stream, origin, SEEK_SET) != 0)
        return 0;

    const bool mpeg1 = version == 1;
    auto frameLength = [&](const uint8_t* h) -> int {
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || VersionOf(h[1]) != version || LayerOf(h[1]) != layer)
            return 0;
        if (mp3::SamplingFrequencyHz(mpeg1, (h[2] >> 2) & 3) != sampleRate || layer != 3)
            return 0;
        const int kbps = mp3::Layer3BitrateKbps(mpeg1, h[2] >> 4);
        const int padding = (h[2] >> 1) & 1;
        // MPEG-1 at 128 kbit/s and 44100 Hz gives 144000 * 128 / 44100 = 417 bytes, or 418 with
        // padding.
        const int length = (mpeg1 ? 144000 : 72000) * kbps / sampleRate + padding;
        return length > 0 && length < 1730 ? length : 0;
    };
    int64_t frames = 0;
    bool previousValid = false;
    size_t previousHeader = 0;
    size_t at = 0;
    while (at + 4 <= data.size()) {
        const int length = frameLength(&data[at]);
        if (length == 0) {
            // The previous header led to no valid one, so it may have been chance data: the search
            // resumes one byte after it, not after its supposed frame.
            at = previousValid ? previousHeader + 1 : at + 1;
            previousValid = false;
            continue;
        }
        if (previousValid)
            ++frames;
        if (at + static_cast<size_t>(length) > data.size())
            break;  // the rest of the frame cannot be read
        previousValid = true;
        previousHeader = at;
        at += static_cast<size_t>(length);
    }
    // An MPEG-1 layer III frame holds 1152 samples per channel, an MPEG-2 one 576; 1000 MPEG-1
    // frames at 44100 Hz give 26 seconds.
    const int64_t perFrame = mpeg1 ? 1152 : 576;
    return sampleRate > 0 ? static_cast<int>(frames * perFrame / sampleRate) : 0;
}
