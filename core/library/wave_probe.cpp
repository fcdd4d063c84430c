/*
 * Reads the header of a RIFF WAVE file through the multimedia I/O calls and reports its format and
 * where its samples lie, without reading the samples. ProbeWaveFile opens the file and closes it
 * again on every path, and ProbeWave does the walk over the chunks. `out` is filled only once both
 * chunks are found. Whether the format is acceptable is a separate question, answered by
 * WaveFormatRefusal from the filled record.
 */
#include "core/library/wave_probe.h"

#include <cstring>
#include <string>
#include <vector>

#include "little_endian.h"
#include "zov_result.h"

namespace zov {
namespace {

constexpr LONG kFormatBytes = 16;  // format tag, channels, rate, byte rate, block align, bits
constexpr size_t kFormatTagAt = 0;
constexpr size_t kChannelsAt = 2;
constexpr size_t kSampleRateAt = 4;
constexpr size_t kBitsAt = 14;

class RiffFile {
public:
    explicit RiffFile(const char* path)
    {
        // mmioOpenA takes a writable name, so it gets a copy, with the terminating zero included
        // by the + 1.
        std::vector<char> name(path, path + std::strlen(path) + 1);
        mmio_ = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYWRITE);
    }
    ~RiffFile()
    {
        if (mmio_ != nullptr)
            mmioClose(mmio_, 0);
    }
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    HMMIO get() const { return mmio_; }

private:
    HMMIO mmio_ = nullptr;
};

}  // namespace

bool ProbeWaveFile(const char* path, WaveDataChunk* out)
{
    if (path == nullptr || out == nullptr)
        return false;
    RiffFile file(path);
    return file.get() != nullptr && ProbeWave(file.get(), out);
}

bool ProbeWave(HMMIO file, WaveDataChunk* out)
{
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return false;

    MMCKINFO format = {};
    format.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // A longer chunk is accepted; only its first 16 bytes are read.
    if (mmioDescend(file, &format, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || format.cksize < kFormatBytes)
        return false;
    uint8_t fields[kFormatBytes] = {};
    if (mmioRead(file, reinterpret_cast<HPSTR>(fields), kFormatBytes) != kFormatBytes)
        return false;
    // Skips what is left of the chunk, such as 2 bytes of an 18-byte one, so that the next search
    // starts at a chunk header.
    if (mmioAscend(file, &format, 0) != MMSYSERR_NOERROR)
        return false;

    MMCKINFO data = {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // The search runs forward from here, within the RIFF form: a "data" chunk placed before "fmt "
    // is not found.
    if (mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return false;

    out->formatTag = le::Load16(fields + kFormatTagAt);
    out->channels = le::Load16(fields + kChannelsAt);
    out->bitsPerSample = le::Load16(fields + kBitsAt);
    out->sampleRate = le::Load32(fields + kSampleRateAt);
    out->size = data.cksize;
    out->offset = data.dwDataOffset;
    return true;
}

HRESULT WaveFormatRefusal(const WaveDataChunk& data)
{
    // The order of the checks decides the code reported: 8-bit mono PCM is refused as not stereo.
    if (data.formatTag != kWavePcmTag)
        return kZovWaveNotPcm;
    if (data.channels != kWaveChannels)
        return kZovWaveNotStereo;
    if (data.bitsPerSample != kWaveBits)
        return kZovWaveNot16Bit;
    if (data.sampleRate != 32000 && data.sampleRate != 44100 && data.sampleRate != 48000)
        return kZovWaveSamplingRate;
    return S_OK;
}

}  // namespace zov
