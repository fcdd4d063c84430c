/*
 * Walks a RIFF reader forward from the WAVE form through the "fmt " chunk to the "data" chunk and
 * works out the playing time from the data size and the format fields. Each refusal sets its code
 * and returns at once. The file variant opens a reader, runs the same check and closes it whatever
 * the answer.
 */
#include "app/cd/import_check/wave_check.h"

#include <cstdint>
#include <string>

#include "include/little_endian.h"

namespace cd_import {

int CheckWaveReader(HMMIO mmio, int* code, ConvertFileInfo* info)
{
    MMCKINFO form{};
    form.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(mmio, &form, nullptr, MMIO_FINDRIFF) != 0) {
        *code = kWaveNoChunks;
        return kRejected;
    }
    MMCKINFO format{};
    format.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(mmio, &format, &form, MMIO_FINDCHUNK) != 0) {
        *code = kWaveNoChunks;
        return kRejected;
    }
    // A "fmt " chunk too short for the PCM fields is as unusable as a missing one.
    uint8_t fields[16];
    if (format.cksize < sizeof fields ||
        mmioRead(mmio, reinterpret_cast<HPSTR>(fields), sizeof fields) != static_cast<LONG>(sizeof fields)) {
        *code = kWaveNoChunks;
        return kRejected;
    }
    // The fields are little-endian at fixed offsets. The stored byte rate at 8 and block size at
    // 12 are passed over; the byte rate is computed below instead.
    const uint16_t formatTag = le::Load16(fields);
    const uint16_t channels = le::Load16(fields + 2);
    const uint32_t samplingRate = le::Load32(fields + 4);
    const uint16_t bitsPerSample = le::Load16(fields + 14);
    if (formatTag != 1) {
        *code = kWaveNotPcm;
        return kRejected;
    }
    if (channels != 2) {
        *code = kWaveNotStereo;
        return kRejected;
    }
    if (bitsPerSample != 16) {
        *code = kWaveNot16Bit;
        return kRejected;
    }
    if (samplingRate != 32000 && samplingRate != 44100 && samplingRate != 48000) {
        *code = kWaveSamplingRate;
        return kRejected;
    }
    // The read stopped inside the "fmt " chunk. Ascending moves to its end, so that the next
    // search starts at a chunk header; "data" is therefore looked for only behind "fmt ".
    if (mmioAscend(mmio, &format, 0) != 0) {
        *code = kWaveAscendFailed;
        return kRejected;
    }
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(mmio, &data, &form, MMIO_FINDCHUNK) != 0) {
        *code = kWaveNoChunks;
        return kRejected;
    }

    // The facts are stored before the time test, so a kWaveTooLong refusal leaves them in the info
    // too.
    info->samplingRate = static_cast<int>(samplingRate);
    info->channels = channels;
    info->bits = bitsPerSample;
    info->audioDataBytes = data.cksize;
    // The tests above leave no factor at zero. At 44100 Hz this is 2 * 2 * 44100 = 176400, so
    // 1,058,400,000 data bytes reach 6000 seconds and are refused.
    const uint64_t bytesPerSecond = uint64_t{bitsPerSample / 8u} * channels * samplingRate;
    if (data.cksize / bytesPerSecond >= kMaxPlayingSeconds) {
        *code = kWaveTooLong;
        return kRejected;
    }
    return kAccepted;
}

int CheckWaveFile(const char* path, int* code, ConvertFileInfo* info)
{
    // mmioOpenA takes a non-const name, so it gets a copy of the path.
    std::string name(path);
    HMMIO mmio = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYWRITE);
    if (mmio == nullptr) {
        *code = kWaveCannotOpen;
        return kRejected;
    }
    const int result = CheckWaveReader(mmio, code, info);
    mmioClose(mmio, 0);
    return result;
}

}  // namespace cd_import
