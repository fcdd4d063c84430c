/*
 * Makes reference PCM in three steps: a host file is read into bytes, the bytes are cut into
 * compressed frames, and the frames go singly through the AAC or MP3 decoder. The decoder calls
 * take no handle, so ReferencePcm opens and closes the decoder itself and one call must end before
 * the next begins.
 */
#include "tests/card_plugin/reference_audio.h"

#include <gtest/gtest.h>

#include <cstring>

#include "asp_frame_list.h"
#include "card/plugin/transfer/frame_parsers.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "codecs/mp3/mp3_dec_if.h"
#include "tests/platform/fat/card_image.h"

namespace cardplug_test {

using namespace cardplug;

std::vector<uint8_t> ReadHostFile(const std::string& path)
{
    const std::string s = fat_test::ReadWholeFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The frames of an ADTS or MPEG stream.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& stream, bool adts)
{
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    // Seven bytes are the shortest ADTS header, so the length parser has a whole header to read.
    while (at + 7 <= stream.size()) {
        uint32_t version = 0;
        const uint32_t n = adts ? AdtsFrameLength(&stream[at]) : MpegFrameLength(&stream[at], &version);
        // A length of 0 would keep the loop in place for good, and a frame cut off by the end of
        // the stream is dropped.
        if (n == 0 || at + n > stream.size())
            break;
        frames.emplace_back(stream.begin() + long(at), stream.begin() + long(at + n));
        at += n;
    }
    return frames;
}

// The landed decoders' output for the same frames, one frame a call.
std::vector<uint8_t> ReferencePcm(const std::vector<std::vector<uint8_t>>& frames, bool aac)
{
    std::vector<uint8_t> out;
    if (aac) {
        AacLibInit();
        AacDecoderInit(44100, 16, 2);
    } else {
        Mp3DecIfOpen();
        Mp3DecIfStartAuto(2);
    }
    // The output holds 1,152 samples × 2 channels × 2 bytes = 4,608 bytes, one full MP3 frame; an
    // AAC frame of 1,024 samples needs 4,096.
    AspFrameListBuffer in(1, 8192), pcm(1, 2 * 1152 * 2);
    for (const auto& f : frames) {
        std::memcpy(in[0].data, f.data(), f.size());
        in[0].length = uint32_t(f.size());
        in[0].flags = kAspFrameWholeFrame;
        in->count = 1;
        pcm->count = 1;
        pcm[0].length = 0;
        const int rc = aac ? AacDecodeFrames(in.get(), pcm.get()) : Mp3DecIfDecodeList(in.get(), pcm.get());
        // An ASSERT can't be used in a function that returns a value; going on also lets the
        // decoder be closed below.
        EXPECT_EQ(rc, 0);
        out.insert(out.end(), pcm[0].data, pcm[0].data + pcm[0].length);
    }
    if (aac) {
        AacDecoderEnd();
    } else {
        Mp3DecIfEnd();
        Mp3DecIfClose();
    }
    return out;
}

} // namespace cardplug_test
