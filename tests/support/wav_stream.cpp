/*
 * Parses and produces WAV files without holding their samples. The reader walks the chunks up to
 * the data chunk and then counts down the bytes left in it. The writer puts down a header with
 * zero lengths, counts the bytes that follow and rewrites the header in Finish before committing
 * the file. Both need a successful Open first, and a write failure sticks until Finish reports it.
 */
#include "tests/support/wav_stream.h"

#include <cstring>

#include "include/little_endian.h"

namespace testsupport {
namespace {

constexpr size_t kHeaderBytes = 44;

void FillHeader(uint8_t* h, uint32_t sampleRate, uint16_t channels, uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 44 - 8 = 36 bytes of header, plus the
    // data.
    le::Store32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    le::Store32(h + 16, 16);
    le::Store16(h + 20, 1);
    le::Store16(h + 22, channels);
    le::Store32(h + 24, sampleRate);
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400, with 4 bytes per frame in
    // the next field.
    le::Store32(h + 28, sampleRate * channels * 2u);
    le::Store16(h + 32, static_cast<uint16_t>(channels * 2));
    le::Store16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    le::Store32(h + 40, dataBytes);
}

}  // namespace

// Also closes a file that Open opened but then refused, since its error returns leave it open.
WavFileReader::~WavFileReader()
{
    if (file_)
        std::fclose(file_);
}

bool WavFileReader::Open(const std::string& path, std::string* error)
{
    file_ = std::fopen(path.c_str(), "rb");
    uint8_t riff[12];
    if (!file_ || std::fread(riff, 1, 12, file_) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file: " + path;
        return false;
    }
    bool haveFmt = false;
    uint8_t chunk[8];
    while (std::fread(chunk, 1, 8, file_) == 8) {
        const uint32_t size = le::Load32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, file_) != 16) {
                *error = "short fmt chunk";
                return false;
            }
            if (le::Load16(fmt) != 1 || le::Load16(fmt + 14) != 16) {
                *error = "not 16-bit PCM";
                return false;
            }
            channels_ = le::Load16(fmt + 2);
            sampleRate_ = le::Load32(fmt + 4);
            haveFmt = true;
            // Skips any extension of the format, and the pad byte that follows a chunk of odd
            // size: a size of 18 skips 2 bytes, 19 skips 4.
            if (std::fseek(file_, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0)
                break;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) {
                *error = "data before fmt";
                return false;
            }
            remaining_ = size;  // a streamed header's unknown length ends at the end of the file
            // Only a real length lets Read take an early end of file for a cut.
            sized_ = size != 0 && size != 0xFFFFFFFFu;
            return true;
        } else if (std::fseek(file_, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
            break;
        }
    }
    *error = "no data chunk";
    return false;
}

size_t WavFileReader::Read(uint8_t* data, size_t bytes)
{
    if (!file_)
        return 0;
    // Stops at the end of the data chunk, so that chunks stored after it are not handed out as
    // samples.
    if (bytes > remaining_)
        bytes = static_cast<size_t>(remaining_);
    const size_t got = std::fread(data, 1, bytes, file_);
    remaining_ -= got;
    if (got < bytes && sized_)
        cut_ = true;
    return got;
}

bool WavFileWriter::Open(const std::string& path, uint32_t sampleRate, uint16_t channels, std::string* error)
{
    uint8_t header[kHeaderBytes];
    FillHeader(header, sampleRate, channels, 0);
    if (!output_.Open(path, error))
        return false;
    if (std::fwrite(header, 1, kHeaderBytes, output_.get()) != kHeaderBytes) {
        output_.Abandon();
        *error = "cannot write " + path;
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    return true;
}

bool WavFileWriter::Write(const uint8_t* data, size_t bytes)
{
    if (!output_.get() || std::fwrite(data, 1, bytes, output_.get()) != bytes)
        failed_ = true;
    dataBytes_ += bytes;
    return !failed_;
}

bool WavFileWriter::Finish(std::string* error)
{
    std::FILE* file = output_.get();
    // The limit keeps 36 + dataBytes_ within the header's 32-bit RIFF size; longer data fails
    // instead of wrapping round.
    if (file && !failed_ && dataBytes_ <= 0xFFFFFFFFu - 36) {
        uint8_t header[kHeaderBytes];
        FillHeader(header, sampleRate_, channels_, static_cast<uint32_t>(dataBytes_));
        failed_ = std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, kHeaderBytes, file) != kHeaderBytes;
    } else {
        failed_ = true;
    }
    if (failed_) {
        *error = "cannot write " + output_.target();
        output_.Abandon();
        return false;
    }
    return output_.Commit(error);
}

}  // namespace testsupport
