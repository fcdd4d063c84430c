#include "adts_file.h"

#include "codecs/aac/common/sampling_rates.h"
#include "codecs/common/bit_reader.h"

namespace aacbench {

bool SplitAdts(const std::vector<uint8_t>& bytes, AdtsStream* stream, std::string* error)
{
    size_t pos = 0;
    while (pos + 7 <= bytes.size()) {
        codecs::BitReader r(bytes.data() + pos, 7);
        if (r.Read(12) != 0xFFF) {
            *error = "no ADTS syncword at byte " + std::to_string(pos);
            return false;
        }
        r.Skip(1 + 2 + 1 + 2);  // ID, layer, protection_absent, profile
        const int samplingIndex = static_cast<int>(r.Read(4));
        r.Skip(1);
        const uint32_t channelConfig = r.Read(3);
        r.Skip(4);
        const uint32_t length = r.Read(13);
        if (length < 7 || pos + length > bytes.size()) {
            *error = "bad ADTS frame length at byte " + std::to_string(pos);
            return false;
        }
        if (stream->frames.empty()) {
            stream->sampleRate = codecs::aac::SamplingRate(samplingIndex);
            stream->channels = channelConfig;
        }
        stream->frames.emplace_back(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + length));
        pos += length;
    }
    if (stream->frames.empty()) {
        *error = "no ADTS frames";
        return false;
    }
    return true;
}

}  // namespace aacbench
