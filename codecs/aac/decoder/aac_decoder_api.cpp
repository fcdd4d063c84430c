/*
 * Forwards the C decoder calls to one shared object, so init, decode and end all act on the same
 * stream state.
 */
#include "codecs/aac/decoder/aac_decoder_api.h"

#include "codecs/aac/decoder/aac_decoder.h"

namespace {

codecs::aac::AacDecoder& Instance()
{
    static codecs::aac::AacDecoder decoder;
    return decoder;
}

}  // namespace

extern "C" {

int AacLibInit() { return 1; }

int AacDecoderInit(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels)
{
    return Instance().Init(sampleRate, bitsPerSample, channels);
}

int AacDecoderEnd() { return Instance().End(); }

int AacDecodeFrames(const AspFrameList* in, AspFrameList* out) { return Instance().DecodeFrames(in, out); }

int AacDecodeFrame(const uint8_t* frame, uint32_t length, uint8_t* pcm, uint32_t* pcmLength)
{
    if (!pcm || !pcmLength)
        return 0;
    // The C signature carries no capacity, so the decoder is told 4096 bytes and pcm must hold
    // that many.
    return Instance().DecodeFrame(frame, length, pcm, codecs::aac::AacDecoder::kMaxFramePcmBytes, pcmLength) ? 1 : 0;
}

}  // extern "C"
