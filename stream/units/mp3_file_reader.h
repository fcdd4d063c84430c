// Reads the MPEG audio frames of an MP3 file and writes them, header and payload, to its output. A frame
// is passed on only once the next header is valid too, so junk and false sync words are skipped; a frame
// with another sampling rate, version or layer counts as junk, one with another bit rate sets the
// variable-bit-rate flag. Reports its progress in per mille on a timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/types.h"
#include "stream/engine/aspu_worker.h"

class CAspuMp3FileReader : public CAspuWorkerUnit {
public:
    CAspuMp3FileReader();
    // 14000 the FILE* at the audio data, 14001 data bytes, 14002 progress period (ms), 14003 version,
    // 14004 layer, 14005 sampling rate, 14006 bit rate of the first frame, 14007 an int receiving the
    // variable-bit-rate flag.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuMp3FileReader; }
    const char* ClassName() const override { return "CAspuMp3FileReader"; }

    // The payload length of a frame with this header (-1 when it is not one of the stream's frames), and
    // whether its bit rate differs from the first frame's.
    int CheckMp3Header(const uint8_t header[4], bool* otherBitRate) const;

protected:
    void RunStream() override;

private:
    static void OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void Fail(int detail, unsigned timer);

    FILE* file_ = nullptr;
    int dataSize_ = 0;
    int interval_ = 1000;
    int version_ = 1;
    int layer_ = 3;
    int sampleRate_ = 44100;
    int bitRate_ = 0;
    int* variableFlag_ = nullptr;
    std::atomic<int> progress_{0};
};
