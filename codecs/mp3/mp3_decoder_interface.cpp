/*
 * Turns MP3 frames into PCM, either as one buffer or as a list of fixed-size blocks. The start
 * calls set the block size and converter code, except that an automatic start leaves the size to
 * the first header DecodeList finds. DecodeList decodes each input entry into the shared work
 * buffer, cuts the result into blocks and has WriteBlock copy, widen or resample each into one
 * output entry. Decode uses neither blocks nor converter. Open comes first, as it creates the
 * buffers and resets the block settings.
 */
#include "codecs/mp3/mp3_decoder_interface.h"

#include <cstring>
#include <new>

#include "codecs/mp3/frame_header.h"

namespace mp3 {
namespace {

constexpr size_t kWorkSamples = Mp3DecoderInterface::kWorkBytes / 2;
// The largest ratio needs 3176 samples after rounding up, plus 2 of margin; Resample refuses a
// buffer smaller than its bound.
constexpr int kConvertedCapacity = 4096;  // > 1152 x 44100 / 16000 + 2

}  // namespace

int16_t ClampConverted(float value)
{
    if (value > 32767.0f)
        return 32767;
    if (value < -32768.0f)
        return -32768;
    // Both limits are tested first because converting an out-of-range float to int16_t is
    // undefined.
    return static_cast<int16_t>(value);
}

Mp3DecoderInterface::Mp3DecoderInterface() = default;

int Mp3DecoderInterface::Open()
{
    blockSize_ = 0;
    converterCode_ = 0;
    outputChannels_ = 2;
    try {
        // Close leaves the resampler and work buffer in place, so a second Open reuses them.
        if (!resampler_)
            resampler_ = std::make_unique<Mp3Resampler>();
        if (!work_)
            work_ = std::make_unique<int16_t[]>(kWorkSamples);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return decoder_.Open() ? 1 : 0;
}

void Mp3DecoderInterface::Close() { decoder_.Close(); }

int Mp3DecoderInterface::BlockSizeFor(int version, int layer, int channels)
{
    // The size is in bytes: a stereo version 1, layer 3 block is 4608 bytes, or 1152 samples per
    // channel.
    return channels * ((version == 1 && layer == 3) ? 2304 : 1152);
}

int Mp3DecoderInterface::StartLibrary()
{
    decoder_.Start();
    // The library stays unstarted if it is not open, which is how a missing Open shows up here.
    return decoder_.IsStarted() ? 1 : -1;
}

int Mp3DecoderInterface::Start(int version, int layer, int channels)
{
    blockSize_ = BlockSizeFor(version, layer, channels);
    return StartLibrary();
}

int Mp3DecoderInterface::StartAuto(int channels)
{
    automaticSizing_ = true;
    automaticChannels_ = channels;
    return StartLibrary();
}

int Mp3DecoderInterface::StartResampled(int version, int layer, int channels, int inputRate, int outputRate)
{
    blockSize_ = BlockSizeFor(version, layer, channels);
    outputChannels_ = channels;
    if (!resampler_)
        return -1;
    // Equal rates give code 0, which sends WriteBlock down its copying path.
    converterCode_ = resampler_->Create(inputRate, outputRate);
    if (converterCode_ == Mp3Resampler::kUnsupported)
        return -1;
    return StartLibrary();
}

int Mp3DecoderInterface::End()
{
    decoder_.End();
    return 1;
}

int Mp3DecoderInterface::Decode(const uint8_t* data, int length, int16_t* pcm, int pcmCapacityBytes, int* pcmLength)
{
    if (pcmLength)
        *pcmLength = 0;
    if (!pcmLength || length < 0 || pcmCapacityBytes < 0)
        return -1;
    size_t samples = 0;
    // Capacity goes from bytes to samples, so an odd last byte is not used.
    if (decoder_.DecodeFrames(data, static_cast<size_t>(length), pcm, static_cast<size_t>(pcmCapacityBytes) / 2,
                              &samples) != 0)
        return -1;
    *pcmLength = static_cast<int>(samples * 2);
    return 0;
}

int Mp3DecoderInterface::ParseHeader(const uint8_t* frame, int* version, int* layer)
{
    // For a second byte of 0xFB, bit 3 is set, giving version 1, and the two layer bits are 01,
    // giving layer 3.
    if (frame[0] != 0xFF || (frame[1] & 0xF0) != 0xF0)
        return 0;
    *version = (frame[1] & 0x08) ? 1 : 2;
    *layer = 4 - ((frame[1] >> 1) & 3);
    return 1;
}

bool Mp3DecoderInterface::WriteBlock(const int16_t* block, AspFrameEntry& entry)
{
    if (entry.data == nullptr)
        return false;
    const int blockSamples = blockSize_ / 2;
    uint8_t* outBytes = entry.data;
    // Writes the low byte first, whatever the byte order of the processor.
    auto put = [&outBytes](int16_t v) {
        const uint16_t u = static_cast<uint16_t>(v);
        *outBytes++ = static_cast<uint8_t>(u & 0xFF);
        *outBytes++ = static_cast<uint8_t>(u >> 8);
    };

    if (converterCode_ == 0) {
        // Mono is widened by writing each sample twice, so a 2304-byte block fills 4608 bytes.
        if (outputChannels_ == 1) {
            if (entry.capacity < 2u * static_cast<uint32_t>(blockSize_))
                return false;
            for (int i = 0; i < blockSamples; ++i) {
                put(block[i]);
                put(block[i]);
            }
            entry.length = 2u * static_cast<uint32_t>(blockSize_);
        } else {
            if (entry.capacity < static_cast<uint32_t>(blockSize_))
                return false;
            std::memcpy(entry.data, block, static_cast<size_t>(blockSize_));
            entry.length = static_cast<uint32_t>(blockSize_);
        }
        return true;
    }

    float in[2][Mp3Resampler::kMaxInput];
    float converted[2][kConvertedCapacity];
    int produced[2] = {0, 0};
    const int channels = outputChannels_ == 1 ? 1 : 2;
    const int perChannel = blockSamples / channels;
    if (perChannel > Mp3Resampler::kMaxInput)
        return false;
    for (int i = 0; i < perChannel; ++i)
        for (int ch = 0; ch < channels; ++ch)
            in[ch][i] = static_cast<float>(block[i * channels + ch]);
    // Each channel passes its own index because the resampler keeps separate history and phase for
    // it.
    for (int ch = 0; ch < channels; ++ch)
        if (resampler_->Resample(in[ch], converted[ch], kConvertedCapacity, converterCode_, ch, perChannel,
                                 &produced[ch]) != 1)
            return false;
    const int m = produced[0];
    if (channels == 2 && produced[1] != m)
        return false;
    if (entry.capacity < 4u * static_cast<uint32_t>(m))
        return false;
    for (int i = 0; i < m; ++i) {
        put(ClampConverted(converted[0][i]));
        // For mono, channels - 1 is 0, so both output channels get the same samples.
        put(ClampConverted(converted[channels - 1][i]));
    }
    entry.length = 4u * static_cast<uint32_t>(m);
    return true;
}

int Mp3DecoderInterface::DecodeList(const AspFrameList* in, AspFrameList* out)
{
    if (in == nullptr || out == nullptr)
        return kAspFrameListTooSmall;
    // The block size of an automatic start comes from the first frame that carries a header.
    if (automaticSizing_ && in->count > 0 && in->capacity > 0 && in->entries[0].data != nullptr &&
        in->entries[0].length >= 2) {
        int version = 0;
        int layer = 0;
        if (ParseHeader(in->entries[0].data, &version, &layer)) {
            blockSize_ = BlockSizeFor(version, layer, automaticChannels_);
            // The size is fixed once per automatic start, even if the list is then refused below.
            automaticSizing_ = false;
        }
    }
    if (in->count > in->capacity || in->count > out->capacity ||
        (out->capacity > 0 && out->entries[0].data == nullptr)) {
        out->capacity = 0;
        out->count = 0;
        return kAspFrameListTooSmall;
    }
    out->count = 0;
    // Zeroing the count also withdraws blocks already written from earlier entries.
    auto fail = [out]() {
        out->capacity = 0;
        out->count = 0;
        return kAspFrameListError;
    };
    for (uint32_t e = 0; e < in->count; ++e) {
        const AspFrameEntry& entry = in->entries[e];
        if (entry.data == nullptr || entry.length > entry.capacity)
            return fail();
        int frames = 0;
        size_t samples = 0;
        // Limiting the frame count keeps the decoded PCM within the work buffer.
        if (!TestFrameSequence(entry.data, entry.length, &frames, &samples) || frames > kMaxFramesPerEntry)
            return fail();
        if (decoder_.DecodeFrames(entry.data, entry.length, work_.get(), kWorkSamples, &samples) != 0)
            return fail();
        // Frames whose main data is missing are valid but silent, so the entry produces no block
        // and is not an error.
        if (samples == 0)
            continue;
        // A multiple of 4 keeps whole pairs of 16-bit samples in each block.
        if (blockSize_ <= 0 || (blockSize_ & 3) != 0 || static_cast<size_t>(blockSize_) > kWorkBytes)
            return fail();
        // Two stereo MPEG-1 frames give 4608 samples, or 9216 bytes, and so 2 blocks of 4608.
        const size_t blocks = samples * 2 / static_cast<size_t>(blockSize_);
        for (size_t b = 0; b < blocks; ++b) {
            if (out->count >= out->capacity)
                return fail();
            if (!WriteBlock(work_.get() + b * static_cast<size_t>(blockSize_ / 2), out->entries[out->count]))
                return fail();
            ++out->count;
        }
    }
    return kAspFrameListDone;
}

}  // namespace mp3
