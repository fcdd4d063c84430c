/*
 * Translates the plain numbers a track reports about its audio into the coded fields of
 * carf::AudioFormat. `out` is reset first and filled step by step, so after false it may be half
 * filled and must not be used.
 */
#include "core/package_writer/track_audio_format.h"

namespace package_writer {

namespace {
constexpr int32_t kContentTypeMp3 = 2;
}

bool AudioFormatOfTrack(const TrackAudio& track, carf::AudioFormat& out)
{
    out = carf::AudioFormat{};
    if (track.contentType == kContentTypeMp3) {
        out.codec = static_cast<uint8_t>(track.variableBitRate != 0 ? carf::AudioCodec::kMp3VariableRate
                                                                    : carf::AudioCodec::kMp3ConstantRate);
    } else {
        // Every content type other than 2 is labelled AAC, including the default of 1.
        out.codec = static_cast<uint8_t>(carf::AudioCodec::kAac);
    }
    // Tested before the casts below, which would turn -1 into 4294967295.
    if (track.sampleRate <= 0 || track.bitsPerSample <= 0 || track.channels <= 0)
        return false;
    if (!carf::QuantizationIndex(static_cast<uint32_t>(track.bitsPerSample), out.quantizationIndex) ||
        !carf::ChannelCode(static_cast<uint32_t>(track.channels), out.channelCode) ||
        !carf::SampleRateIndex(static_cast<uint32_t>(track.sampleRate), out.sampleRateIndex))
        return false;
    const int32_t rate = track.variableBitRate != 0 ? track.variableBitRate : track.bitRate;
    out.bitRate = static_cast<uint8_t>((rate / 1000) & 0xFF);
    return true;
}

}  // namespace package_writer
