#include "bench/program/track_folder.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"

namespace programbench {

std::string TrackFileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "track%05d.sdi", index);
    return name;
}

bool WriteTrackFolder(const std::string& folder, int count)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    if (fs::exists(fs::path(folder) / TrackFileName(count - 1), error) &&
        !fs::exists(fs::path(folder) / TrackFileName(count), error))
        return true;
    // A tenth of a second each: the benchmarks load the library, they do not play it.
    const std::vector<uint8_t> adts =
        test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 0.1), 44100, 2, 128000);
    if (adts.empty())
        return false;
    for (int i = 0; i < count; ++i) {
        const fs::path wanted = fs::path(folder) / TrackFileName(i);
        if (fs::exists(wanted, error))
            continue;
        char name[48];
        std::snprintf(name, sizeof name, "Benchmark track %05d", i);
        // The writer names its files by the time; each is renamed at once, so the names never run out.
        std::string written = test_support::WriteAacContentFile(folder, adts, name);
        for (char& c : written)
            c = c == '\\' ? '/' : c;
        if (written.empty() || (fs::rename(written, wanted, error), error))
            return false;
    }
    return true;
}

}  // namespace programbench
