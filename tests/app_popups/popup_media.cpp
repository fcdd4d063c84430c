/*
 * Makes a playable track file in two passes over the package format. The first encodes a sine
 * tone, wraps it in a content file in the scratch folder and reads that file back for its package
 * id and audio block. The second describes a one-track title whose audio is a pack URL built from
 * those ids, adds lyrics and slideshows, and gives the writer a resolver that turns the URL into a
 * byte range of the scratch file. That file must stay in place until the title package is written.
 * A failure in either pass yields an empty path.
 */
#include "tests/app_popups/popup_media.h"

#include <cstring>

#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "core/package_writer/title_package_writer.h"
#include "core/util/references.h"
#include "platform/win32.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"

namespace popups_test {

namespace {

struct AudioSource {
    std::string path;
    carf::BlockHeader block{};
    uint8_t packageId[32] = {};
};

bool ReadAudioSource(const std::string& path, AudioSource& out)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    carf::FileSource input(file);
    carf::Package package;
    const bool read = carf::ReadPackage(input, package) == carf::kCarfOk;
    // FindAudio needs only the package in memory, so the handle can go first; `out` is filled only
    // once an audio block is found.
    CloseHandle(file);
    const carf::Block* audio = read ? package.FindAudio() : nullptr;
    if (audio == nullptr)
        return false;
    out.path = path;
    out.block = audio->header;
    std::memcpy(out.packageId, package.header.packageId, 32);
    return true;
}

}  // namespace

std::string WritePopupTrack(const std::string& folder, const std::string& file, const std::string& scratch,
                            const PopupTrack& track)
{
    constexpr int kRate = 44100;
    const std::vector<uint8_t> adts =
        test_support::EncodeAdts(test_support::SineTone(523.0, kRate, 2, track.seconds), kRate, 2, 128000);
    const std::string content = test_support::WriteAacContentFile(scratch, adts, track.name.c_str());
    AudioSource source;
    if (content.empty() || !ReadAudioSource(content, source))
        return {};

    package_writer::PackageRequest request;
    // Only the first 16 id bytes go into the request, while the pack URL and the resolver use all
    // 32.
    std::memcpy(request.packageId, source.packageId, 16);
    request.singleTrack = true;
    // Repeats the rate, the 2 and the 128000 given to EncodeAdts, so change them together.
    request.audio = {1, kRate, 16, 2, 128000, 0};
    request.title.name = track.name;
    request.title.creationDate = "20261217";
    caraf::Track written;
    zov::BuildPackUrl32(written.audioCel, source.packageId, source.block.blockId);
    written.duration = static_cast<int32_t>(track.seconds * 1000);
    written.isrc = "JPPOP" + std::to_string(std::hash<std::string>{}(file) % 10000000);
    written.metadata.metadata = {{"NAME", track.name}, {"ARTIST", "Popups"}};
    if (!track.lyrics.empty())
        written.texts.push_back({"LYRICS", "", track.lyrics});
    int show = 0;
    for (const auto& pictures : track.slides) {
        caraf::Slideshow slideshow;
        slideshow.interval = 3600000;  // pages change only when the user clicks
        int slide = 0;
        // Ids combine sequence and page: (A, B) and (C) become s0_0, s0_1 and s1_0.
        for (const std::string& picture : pictures)
            slideshow.slides.push_back({"s" + std::to_string(show) + "_" + std::to_string(slide++), "slide", picture});
        // When the first sequence is empty its buttons are dropped, not moved to the next one,
        // because `show` still advances.
        if (show == 0 && !slideshow.slides.empty())
            slideshow.slides.front().buttons = track.firstSlideButtons;
        written.slideshows.push_back(slideshow);
        ++show;
    }
    request.title.tracks = {written};
    const std::string path = folder + "/" + file;
    // Accepts just the one block the track refers to. It holds `source` by reference, so it must
    // not outlive this function.
    const package_writer::PackResolver resolve = [&source](std::string_view reference, zov::ResolvedPackUrl& out) {
        out = zov::ResolvedPackUrl{};
        if (!zov::ParsePackUrl(reference, out.packageId, 32, out.blockId, 32) ||
            std::memcmp(out.packageId, source.packageId, 32) != 0 ||
            std::memcmp(out.blockId, source.block.blockId, 32) != 0)
            return false;
        out.path = source.path;
        out.offset = source.block.dataOffset;
        out.size = source.block.dataLength;
        out.found = out.blockFound = true;
        return true;
    };
    package_writer::PackageResult result;
    if (package_writer::WriteTitlePackage(path, request, resolve, result) != S_OK)
        return {};
    return path;
}

}  // namespace popups_test
