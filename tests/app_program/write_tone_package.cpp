// Writes a downloaded package for the program tests: one track of a sine tone, encoded by the system's own
// AAC encoder and packed by its content-file writer.
// Usage: write_tone_package <package file> <track name> <frequency in Hz> <seconds>
// The track name is given in UTF-8, as a shell gives it; the package holds it in code page 932, as the
// program writes its own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <package file> <track name> <frequency> <seconds>\n", argv[0]);
        return 2;
    }
    // A name that code page 932 cannot hold, or holds only as other letters, would not be the name asked for.
    const std::optional<std::string> name = platform::text::Utf8ToCp932Exactly(argv[2]);
    if (!name) {
        std::fprintf(stderr, "the track name \"%s\" has a letter code page 932 lacks\n", argv[2]);
        return 2;
    }
    const std::filesystem::path package = std::filesystem::absolute(argv[1]);
    constexpr int kRate = 44100, kChannels = 2;
    const std::vector<uint8_t> adts = test_support::EncodeAdts(
        test_support::SineTone(std::atof(argv[3]), kRate, kChannels, std::atof(argv[4])), kRate, kChannels, 128000);
    const std::string folder = package.parent_path().string();
    std::filesystem::create_directories(folder);
    const std::string written = adts.empty() ? std::string() : test_support::WriteAacContentFile(folder, adts, name->c_str());
    if (written.empty()) {
        std::fprintf(stderr, "the package could not be written\n");
        return 1;
    }
    // The writer names its file itself.
    std::filesystem::rename(folder + "/" + written.substr(written.find_last_of("\\/") + 1), package);
    return 0;
}
