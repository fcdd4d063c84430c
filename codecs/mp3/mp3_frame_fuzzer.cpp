// libFuzzer target: arbitrary bytes through the frame decoder, both as one buffer of frames and as
// a frame list of two entries with a converter in the path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/mp3/mp3_decoder_interface.h"

namespace {

void Quiet(void*, mp3::DiagnosticStream, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static mp3::Mp3DecoderInterface* decoder = [] {
        auto* d = new mp3::Mp3DecoderInterface;
        d->Open();
        mp3::Diagnostics quiet;
        quiet.sink = Quiet;
        d->Library().SetDiagnostics(quiet);
        return d;
    }();
    if (size > 64 * 1441)
        return 0;

    static std::vector<int16_t> pcm(294912 / 2);
    decoder->Start(1, 3, 2);
    int bytes = 0;
    decoder->Decode(data, static_cast<int>(size), pcm.data(), static_cast<int>(pcm.size() * 2), &bytes);
    decoder->End();

    // The same bytes as a list of two entries, resampled when the first byte asks for it.
    const size_t half = size / 2;
    AspFrameListBuffer in(2, static_cast<uint32_t>(size - half + 1));
    AspFrameListBuffer out(64, 4608);
    if (half > 0)
        std::memcpy(in[0].data, data, half);
    in[0].length = static_cast<uint32_t>(half);
    if (size > half)
        std::memcpy(in[1].data, data + half, size - half);
    in[1].length = static_cast<uint32_t>(size - half);
    in->count = 2;
    if (size > 0 && (data[0] & 1))
        decoder->StartResampled(2, 3, 2, 22050, 32000);
    else
        decoder->StartAuto(size > 0 && (data[0] & 2) ? 1 : 2);
    decoder->DecodeList(in.get(), out.get());
    decoder->End();
    return 0;
}
