/*
 * Makes and reads the import tests' audio files inside one temporary folder. The folder and the
 * tone file are function-local statics, created on first use and shared by later calls; commands
 * run with the folder as working directory, so they can name their outputs without a path.
 */
#include "tests/cd_import/audio_fixtures.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace cd_import_test {

const std::string& FixtureFolder()
{
    static const auto folder = std::make_unique<test_support::TempFolder>("orvella-cd-import");
    return folder->path();
}

std::string FixturePath(const std::string& name)
{
    return FixtureFolder() + "/" + name;
}

// The `&&` keeps the command from running anywhere else if the `cd` fails.
bool Make(const std::string& command)
{
    return test_support::RunQuietly("cd '" + FixtureFolder() + "' && " + command);
}

const std::string& ToneWave()
{
    static const std::string path = [] {
        Make("sox -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 440 sine 660");
        return FixturePath("tone.wav");
    }();
    return path;
}

// An earlier file of the same name is replaced. The stream closes on return, before the caller
// opens the path.
std::string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = FixturePath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The size is spread over four bytes of 7 bits each and leaves out these 10 header bytes: 4096
// becomes 0, 0, 0x20, 0.
std::vector<uint8_t> Id3v2Header(uint8_t major, uint8_t flags, uint32_t bodySize)
{
    return {'I',
            'D',
            '3',
            major,
            0,
            flags,
            static_cast<uint8_t>((bodySize >> 21) & 0x7F),
            static_cast<uint8_t>((bodySize >> 14) & 0x7F),
            static_cast<uint8_t>((bodySize >> 7) & 0x7F),
            static_cast<uint8_t>(bodySize & 0x7F)};
}

}  // namespace cd_import_test
