#include "tests/support/wav_io.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i))); }
void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(static_cast<uint8_t>(x)); v.push_back(static_cast<uint8_t>(x >> 8)); }

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ReadWav(const std::string& path, WavData* out, std::string* error)
{
    std::vector<uint8_t> b = ReadFileBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file: " + path;
        return false;
    }
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        uint64_t size = Le32(&b[pos + 4]);
        const uint8_t* body = &b[pos + 8];
        uint64_t avail = b.size() - (pos + 8);
        if (std::memcmp(&b[pos], "fmt ", 4) == 0) {
            if (size < 16 || size > avail) {
                *error = "short fmt chunk";
                return false;
            }
            if (Le16(body) != 1 || Le16(body + 14) != 16) {
                *error = "not 16-bit PCM";
                return false;
            }
            out->channels = Le16(body + 2);
            out->sampleRate = Le32(body + 4);
            haveFmt = true;
        } else if (std::memcmp(&b[pos], "data", 4) == 0) {
            if (!haveFmt) {
                *error = "data before fmt";
                return false;
            }
            if (size > avail)
                size = avail;  // tolerate a streamed header with an unknown length
            out->samples.resize(static_cast<size_t>(size / 2));
            for (size_t i = 0; i < out->samples.size(); ++i)
                out->samples[i] = static_cast<int16_t>(Le16(body + 2 * i));
            return true;
        }
        pos += 8 + size + (size & 1);
    }
    *error = "no data chunk";
    return false;
}

bool WriteWav(const std::string& path, const WavData& wav, std::string* error)
{
    std::vector<uint8_t> b;
    uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, wav.channels);
    Put32(b, wav.sampleRate);
    Put32(b, wav.sampleRate * wav.channels * 2u);
    Put16(b, static_cast<uint16_t>(wav.channels * 2));
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (int16_t s : wav.samples)
        Put16(b, static_cast<uint16_t>(s));
    std::ofstream o(path, std::ios::binary);
    o.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!o) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadRawPcm16(const std::string& path, std::vector<int16_t>* out, std::string* error)
{
    std::vector<uint8_t> b = ReadFileBytes(path);
    if (b.empty()) {
        *error = "cannot read " + path;
        return false;
    }
    out->resize(b.size() / 2);
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i] = static_cast<int16_t>(Le16(&b[2 * i]));
    return true;
}

}  // namespace testsupport
