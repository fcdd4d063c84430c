// The interface layer over the decoding library and its converter: the size of an output block,
// whether and how output is resampled, whether mono output is widened to two channels, and the
// two ways to decode (a buffer of frames into one PCM buffer, a frame list into PCM blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "asp_frame_list.h"
#include "codecs/mp3/mp3_decoder.h"
#include "codecs/mp3/mp3_resampler.h"

namespace mp3 {

class Mp3DecoderInterface {
public:
    // One list entry's frames decode into at most 64 stereo MPEG-1 frames and 256 bytes more.
    static constexpr size_t kWorkBytes = 295168;
    static constexpr int kMaxFramesPerEntry = 64;

    Mp3DecoderInterface();

    int Open();
    void Close();
    int Start(int version, int layer, int channels);
    int StartAuto(int channels);
    int StartResampled(int version, int layer, int channels, int inputRate, int outputRate);
    int End();
    int Decode(const uint8_t* data, int length, int16_t* pcm, int pcmCapacityBytes, int* pcmLength);
    int DecodeList(const AspFrameList* in, AspFrameList* out);

    static int BlockSizeFor(int version, int layer, int channels);
    // Version and layer from the first two bytes of a frame; 1 when they carry the 12-bit sync.
    static int ParseHeader(const uint8_t* frame, int* version, int* layer);

    int BlockSize() const { return blockSize_; }
    int ConverterCode() const { return converterCode_; }
    int OutputChannels() const { return outputChannels_; }
    Mp3Decoder& Library() { return decoder_; }

private:
    int StartLibrary();
    bool WriteBlock(const int16_t* block, AspFrameEntry& entry);

    Mp3Decoder decoder_;
    std::unique_ptr<Mp3Resampler> resampler_;
    std::unique_ptr<int16_t[]> work_;
    int blockSize_ = 0;
    int converterCode_ = 0;
    int outputChannels_ = 2;
    bool automaticSizing_ = false;
    int automaticChannels_ = 0;
};

// Clamp rule of converted samples: above 32767.0 gives 32767, below -32768.0 gives -32768, others
// are truncated toward zero.
int16_t ClampConverted(float value);

}  // namespace mp3
