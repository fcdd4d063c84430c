/*
 * Wraps ADTS audio in a content file, and turns such a file into registry entries and a
 * description that a player can use. The writer takes its steps in a fixed order, from naming to
 * finishing, and a failure at any of them gives an empty path. Registration works from the file
 * alone: it parses the package, finds the audio block and enters its place in the file.
 */
#include "tests/support/core/content_audio.h"

#include <cstdio>
#include <cstring>

#include "core/carf/carf_package.h"
#include "core/jobs/content_file.h"
#include "core/util/references.h"
#include "platform/win32.h"
#include "tests/support/aac_encode.h"

namespace test_support {

std::string WriteAacContentFile(const std::string& folder, const std::vector<uint8_t>& adts, const char* name,
                                const uint8_t* contentId)
{
    zov::CZovContentFile writer;
    const std::string path = writer.MakeFileName(folder.c_str());
    if (path.empty() || !writer.Setup(path.c_str(), name, "", "Artist", "", {}, 0, true) || !writer.Create())
        return {};
    if (std::fwrite(adts.data(), 1, adts.size(), writer.File()) != adts.size())
        return {};
    uint8_t reported[32] = {};
    if (contentId != nullptr)
        std::memcpy(reported, contentId, sizeof reported);
    zov::ContentAudioFormat format;
    // Apart from the frame count these values are stated, not read from the stream, so `adts` must
    // really have this format.
    format.sampleRate = 44100;
    format.bitRate = 128000;
    format.channels = 2;
    format.codec = 0;
    format.frameCount = CountAdtsFrames(adts);
    return writer.Finish(true, reported, format) ? path : std::string();
}

bool RegisterContentAudio(const std::string& path, IPackageRegistry& registry, ContentAudio& out)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    carf::FileSource input(file);
    carf::Package package;
    const bool read = carf::ReadPackage(input, package) == carf::kCarfOk;
    // Closed on either outcome; what follows needs only the parsed package.
    CloseHandle(file);
    const carf::Block* audio = read ? package.FindAudio() : nullptr;
    if (audio == nullptr)
        return false;
    // The registry is touched only after an audio block was found, so a false answer leaves it
    // unchanged.
    registry.AddPackage(package.header.packageId, 32, path.c_str(), 0);
    registry.AddEntry(package.header.packageId, 32, audio->header.blockId, 32, audio->header.dataOffset,
                      audio->header.dataLength);
    zov::BuildPackUrl32(out.label, package.header.packageId, audio->header.blockId);
    // Without audio attributes the call still succeeds, but only the label is set and the format
    // fields keep the caller's values.
    if (audio->attributes.audio) {
        const carf::AudioFormat& format = *audio->attributes.audio;
        uint32_t rate = 0;
        out.ordinal = format.codec == static_cast<uint8_t>(carf::AudioCodec::kAac) ? 1 : 10;
        out.formatSet = carf::SampleRateOfIndex(format.sampleRateIndex, rate);
        out.rate = static_cast<int32_t>(rate);
        // Index 0 means 16 bits, 1 means 20 and 2 means 24.
        out.bits = 16 + 4 * format.quantizationIndex;
        // Codes 0 and 1 stand for mono and stereo; higher codes are taken as the channel count
        // itself.
        out.channels = format.channelCode == 0 ? 1 : format.channelCode == 1 ? 2 : format.channelCode;
        out.bitRate = format.bitRate * 1000 * out.channels;  // the package records kbit/s a channel
    }
    return true;
}

}  // namespace test_support
