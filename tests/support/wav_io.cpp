/*
 * Moves whole sample vectors to and from files: WAV data through the streaming reader and writer
 * in 64 KiB pieces, headerless PCM through one read of the entire file.
 */
#include "tests/support/wav_io.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "include/little_endian.h"
#include "tests/support/wav_stream.h"

namespace testsupport {

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ReadWav(const std::string& path, WavData* out, std::string* error)
{
    WavFileReader reader;
    if (!reader.Open(path, error))
        return false;
    out->channels = reader.Channels();
    out->sampleRate = reader.SampleRate();
    out->samples.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    // The buffer size is even, so a full read never splits a sample; a lone last byte is dropped.
    while ((got = reader.Read(chunk, sizeof chunk)) > 0)
        for (size_t i = 0; i + 1 < got; i += 2)
            out->samples.push_back(static_cast<int16_t>(le::Load16(chunk + i)));
    // A cut shows only once the reads have run out, so on this failure `out` already holds the
    // samples that were there.
    if (reader.Cut()) {
        *error = "the file is cut: it ends before the end of its data chunk";
        return false;
    }
    return true;
}

bool WriteWav(const std::string& path, const WavData& wav, std::string* error)
{
    WavFileWriter writer;
    if (!writer.Open(path, wav.sampleRate, wav.channels, error))
        return false;
    uint8_t chunk[65536];
    for (size_t first = 0; first < wav.samples.size(); first += sizeof chunk / 2) {
        const size_t count = std::min(sizeof chunk / 2, wav.samples.size() - first);
        for (size_t i = 0; i < count; ++i)
            le::Store16(chunk + 2 * i, static_cast<uint16_t>(wav.samples[first + i]));
        // The result can be ignored: the writer remembers a failed write and Finish reports it.
        writer.Write(chunk, 2 * count);
    }
    return writer.Finish(error);
}

bool ReadRawPcm16(const std::string& path, std::vector<int16_t>* out, std::string* error)
{
    std::vector<uint8_t> b = ReadFileBytes(path);
    // A file that cannot be opened and an empty one both arrive as no bytes, so both fail.
    if (b.empty()) {
        *error = "cannot read " + path;
        return false;
    }
    out->resize(b.size() / 2);
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i] = static_cast<int16_t>(le::Load16(&b[2 * i]));
    return true;
}

}  // namespace testsupport
