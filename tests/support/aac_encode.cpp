/*
 * Makes AAC test material and checks its framing: a generated tone goes through the project's own
 * encoder into an ADTS byte stream, whose frames can then be counted by walking their headers.
 * Samples are interleaved 16-bit values throughout. The encoder is started once and then fed in
 * batches without a handle, so its state carries over between calls and two encodings must not be
 * interleaved.
 */
#include "tests/support/aac_encode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "asp_frame_list.h"
#include "codecs/aac/encoder/aac_encoder.h"

namespace test_support {

std::vector<uint8_t> EncodeAdts(const std::vector<int16_t>& samples, int sampleRate, int channels, int bitRate,
                                int flags)
{
    std::vector<uint8_t> stream;
    if (channels <= 0 || !AacEncoderStart(flags, bitRate, sampleRate, channels))
        return stream;
    const uint32_t blockBytes = static_cast<uint32_t>(channels) * 2048;
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    // Rounds up to whole blocks of 1024 sample frames and adds two of silence: 22050 frames give
    // 22 + 2 = 24.
    const size_t blocks = (frames + 1023) / 1024 + 2;
    constexpr uint32_t kSlots = 66;
    AspFrameListBuffer in(kSlots, blockBytes), out(kSlots, 4096);
    for (size_t first = 0; first < blocks; first += 64) {
        const auto count = static_cast<uint32_t>(std::min<size_t>(64, blocks - first));
        for (uint32_t k = 0; k < count; ++k) {
            AspFrameEntry& e = in[k];
            // Slots are reused between batches, so clearing them pads a partial last block with
            // silence instead of old samples.
            std::memset(e.data, 0, blockBytes);
            const size_t start = (first + k) * 1024 * static_cast<size_t>(channels);
            for (size_t i = 0; i < blockBytes / 2 && start + i < samples.size(); ++i) {
                const auto v = static_cast<uint16_t>(samples[start + i]);
                e.data[2 * i] = static_cast<uint8_t>(v);
                e.data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
            e.length = blockBytes;
        }
        in->count = count;
        out->capacity = kSlots;
        if (AacEncodeFrames(in.get(), out.get()) != 0)
            return {};
        // The encoder decides how many frames a batch yields, so out's count is used, not the
        // input's.
        for (uint32_t k = 0; k < out->count; ++k)
            stream.insert(stream.end(), out[k].data, out[k].data + out[k].length);
    }
    return stream;
}

std::vector<int16_t> SineTone(double frequency, int sampleRate, int channels, double seconds, double amplitude)
{
    const auto frames = static_cast<size_t>(seconds * sampleRate);
    std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        // The amplitude is in sample units and must stay within 32767 to fit the cast.
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate);
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<int16_t>(std::lround(v));
    }
    return samples;
}

int CountAdtsFrames(const std::vector<uint8_t>& stream)
{
    int count = 0;
    size_t at = 0;
    // The mask skips the MPEG version and CRC bits, so 0xF1 and 0xF9 both pass.
    while (at + 7 <= stream.size() && stream[at] == 0xFF && (stream[at + 1] & 0xF6) == 0xF0) {
        // The 13-bit length spans three bytes and includes the header: 0x80, 0x2E, 0x7F give 0 +
        // 368 + 3 = 371.
        const size_t length = (static_cast<size_t>(stream[at + 3] & 3) << 11) | (stream[at + 4] << 3) | (stream[at + 5] >> 5);
        // A length of zero would otherwise loop forever.
        if (length < 7)
            break;
        at += length;
        ++count;
    }
    return count;
}

}  // namespace test_support
