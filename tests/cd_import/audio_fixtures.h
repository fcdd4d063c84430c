// Small audio files for the import tests, made by sox, lame and ffmpeg once per test program, and
// byte-built files for what the tools do not write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cd_import_test {

// The folder the fixtures are made in (one per test program, removed at exit).
const std::string& FixtureFolder();
std::string FixturePath(const std::string& name);

// Runs a shell command in the fixture folder; true when it ended with 0.
bool Make(const std::string& command);

// A stereo 44.1 kHz 16-bit WAVE of one second of tones, made once ("tone.wav").
const std::string& ToneWave();

// Writes bytes to a file of the fixture folder and returns its path.
std::string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// An ID3v2 header of the given version and flags for a body of `bodySize` bytes.
std::vector<uint8_t> Id3v2Header(uint8_t major, uint8_t flags, uint32_t bodySize);

}  // namespace cd_import_test
