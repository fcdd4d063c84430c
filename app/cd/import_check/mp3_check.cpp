/*
 * Judges an MP3 stream by its first frame header and estimates the playing time from that header's
 * bit rate. The path runs from the file size and the audio start through a sync search in one
 * window to the tests of version, layer, bit rate, time, sampling rate and channel mode, in that
 * order. The code starts as kMp3General and changes only for refusals with a reason of their own.
 * The info is written only after the last test has passed.
 */
#include "app/cd/import_check/mp3_check.h"

#include <cstdint>
#include <cstring>

#include "core/util/mpeg_audio_tables.h"
#include "include/big_endian.h"
#include "include/little_endian.h"
#include "platform/files/files.h"

namespace cd_import {
namespace {

constexpr size_t kSearchWindow = 1024;

bool ReadAt(FILE* file, uint64_t offset, void* buffer, size_t size)
{
    // An offset above INT64_MAX would turn negative in a signed 64-bit off_t, so it is refused
    // before the cast.
    if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    // A short read counts as a failure, so no caller goes on with a partly filled buffer.
    return fread(buffer, 1, size, file) == size;
}

bool FileSize(FILE* file, uint64_t* size)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return false;
    const off_t end = ftello(file);
    if (end < 0)
        return false;
    *size = static_cast<uint64_t>(end);
    return true;
}

// Where the audio begins: behind the "data" chunk header of a RIFF wrapper, behind an ID3v2 tag, or at 0.
bool FindAudioStart(FILE* file, uint64_t fileSize, uint64_t* start)
{
    uint8_t head[10];
    if (!ReadAt(file, 0, head, 4))
        return false;
    if (std::memcmp(head, "RIFF", 4) == 0) {
        // The first chunk follows the 12 bytes of "RIFF", the size and the form type; the form
        // type is not compared.
        uint64_t position = 12;
        for (;;) {
            uint8_t chunk[8];
            // The position grows by at least 8 each turn, so this bound also ends the walk when
            // there is no "data" chunk.
            if (position + 8 > fileSize || !ReadAt(file, position, chunk, 8))
                return false;
            if (std::memcmp(chunk, "data", 4) == 0) {
                *start = position + 8;
                return true;
            }
            const uint64_t size = le::Load32(chunk + 4);
            // A chunk of size 5 at position 12 is followed by one at 12 + 8 + 5 + 1 = 26.
            position += 8 + size + (size & 1);  // chunks are padded to even sizes
        }
    }
    if (std::memcmp(head, "ID3", 3) == 0) {
        if (!ReadAt(file, 0, head, 10))
            return false;
        // Each size byte carries 7 bits, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257. The
        // size leaves out the 10 header bytes, so the audio then starts at 267.
        const uint32_t tagSize = (uint32_t{head[6] & 0x7Fu} << 21) | (uint32_t{head[7] & 0x7Fu} << 14) |
                                 (uint32_t{head[8] & 0x7Fu} << 7) | uint32_t{head[9] & 0x7Fu};
        *start = 10 + uint64_t{tagSize};
        return true;
    }
    *start = 0;
    return true;
}

}  // namespace

int CheckMp3Stream(FILE* file, Mp3Mode mode, int* code, ConvertFileInfo* info)
{
    *code = kMp3General;
    uint64_t fileSize = 0;
    uint64_t audioStart = 0;
    if (!FileSize(file, &fileSize) || !FindAudioStart(file, fileSize, &audioStart))
        return kRejected;

    uint8_t window[kSearchWindow];
    // The window must fill completely, so a file with fewer than 1024 bytes from the audio start
    // on is refused with the general code.
    if (!ReadAt(file, audioStart, window, sizeof window))
        return kRejected;
    // The 11-bit frame sync; the version bits are judged below, so that MPEG 2.5 frames are found and
    // answered as a version this program does not take.
    size_t p = 0;
    while (p + 1 < kSearchWindow && !(window[p] == 0xFF && (window[p + 1] & 0xE0) == 0xE0))
        ++p;
    if (p + 1 >= kSearchWindow)
        return kRejected;

    const uint64_t frameStart = audioStart + p;
    // The full window was read, so the frame starts inside the file and the subtraction cannot
    // wrap. The count runs to the end of the file and includes whatever follows the audio.
    const uint64_t remaining = fileSize - frameStart;
    uint8_t headerBytes[4];
    // The header is read from the file again because a sync at the window's end, at p = 1022, has
    // its last two bytes outside the window.
    if (!ReadAt(file, frameStart, headerBytes, 4))
        return kRejected;
    const uint32_t h = be::Load32(headerBytes);
    if ((h >> 21) != 0x7FF)
        return kRejected;

    const uint32_t version = (h >> 19) & 3;
    const bool mpeg1 = version == 3;
    // Version bits 3 mean MPEG-1 and 2 mean MPEG-2; the other values are refused in both modes.
    if (!mpeg1 && !(version == 2 && mode == Mp3Mode::kMpeg1AndMpeg2))
        return kMpegVersionRefused;
    // The layer bits count backwards: 1 is Layer III.
    if (((h >> 17) & 3) != 1)
        return kRejected;

    const uint32_t bitRateIndex = (h >> 12) & 15;
    // Index 0 is the free format, which names no rate to divide by below, and 15 is not a valid
    // index.
    if (bitRateIndex == 0 || bitRateIndex == 15)
        return kRejected;
    // For Layer III this keeps MPEG-1 at 192 kbit/s or less and MPEG-2 at 16 kbit/s or more.
    if (mpeg1 ? bitRateIndex > 11 : bitRateIndex < 2)
        return kRejected;
    const uint32_t kbps = static_cast<uint32_t>(mpeg1 ? zov::mpeg_audio::kMpeg1BitRates[2][bitRateIndex]
                                                      : zov::mpeg_audio::kLsfBitRates[2][bitRateIndex]);

    // At 128 kbit/s a second takes 16000 bytes, so 96,000,000 bytes give 6000 seconds and are
    // refused.
    const uint64_t seconds = remaining / (uint64_t{kbps} * 1000 / 8);
    if (seconds >= kMaxPlayingSeconds) {
        *code = kMp3TooLong;
        return kRejected;
    }
    const uint32_t samplingIndex = (h >> 10) & 3;
    if (samplingIndex == 3) {
        *code = kMp3SamplingRate;
        return kRejected;
    }
    // Mode 3 is a single channel; stereo, joint stereo and dual channel pass, hence the fixed 2
    // channels below.
    if (((h >> 6) & 3) == 3) {
        *code = kMp3Mono;
        return kRejected;
    }

    // Under 6000 s at 192 kbit/s at most, so the count fits.
    info->audioDataBytes = static_cast<uint32_t>(remaining);
    info->samplingRate = mpeg1 ? zov::mpeg_audio::kMpeg1SamplingRates[samplingIndex]
                               : zov::mpeg_audio::kLsfSamplingRates[samplingIndex];
    info->channels = 2;
    // For an MP3 this member holds the bit rate in kbit/s, whereas the WAVE check stores bits per
    // sample in it.
    info->bits = static_cast<uint16_t>(kbps);
    return kAccepted;
}

int CheckMp3File(const char* path, Mp3Mode mode, int* code, ConvertFileInfo* info)
{
    *code = kMp3General;
    FILE* file = win_fopen(path, "rb");
    if (file == nullptr) {
        *code = kMp3CannotOpen;
        return kRejected;
    }
    const int result = CheckMp3Stream(file, mode, code, info);
    fclose(file);
    return result;
}

}  // namespace cd_import
