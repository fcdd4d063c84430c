/*
 * Forwards plain C calls to a single decoder object, so the stream state set by open and start is
 * shared by all callers. Arguments and results pass through unchanged; only the header parser
 * checks its pointers here.
 */
#include "codecs/mp3/mp3_dec_if.h"

#include "codecs/mp3/mp3_decoder_interface.h"

namespace {

mp3::Mp3DecoderInterface& Instance()
{
    // Constructed on the first call that needs it, not at program load.
    static mp3::Mp3DecoderInterface instance;
    return instance;
}

}  // namespace

extern "C" {

int Mp3DecIfOpen() { return Instance().Open(); }
void Mp3DecIfClose() { Instance().Close(); }
int Mp3DecIfStart(int version, int layer, int channels) { return Instance().Start(version, layer, channels); }
int Mp3DecIfStartAuto(int channels) { return Instance().StartAuto(channels); }
int Mp3DecIfStartResampled(int version, int layer, int channels, int inputRate, int outputRate)
{
    return Instance().StartResampled(version, layer, channels, inputRate, outputRate);
}
int Mp3DecIfEnd() { return Instance().End(); }
int Mp3DecIfDecode(const uint8_t* data, int length, int16_t* pcm, int pcmCapacity, int* pcmLength)
{
    return Instance().Decode(data, length, pcm, pcmCapacity, pcmLength);
}
int Mp3DecIfParseHeader(const uint8_t* frame, int* version, int* layer)
{
    // Null gives 0 before anything is read; the parser is static, so this call bypasses
    // Instance().
    if (frame == nullptr || version == nullptr || layer == nullptr)
        return 0;
    return mp3::Mp3DecoderInterface::ParseHeader(frame, version, layer);
}
int Mp3DecIfDecodeList(const AspFrameList* in, AspFrameList* out) { return Instance().DecodeList(in, out); }

}  // extern "C"
