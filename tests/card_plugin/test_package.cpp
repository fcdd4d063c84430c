#include "tests/card_plugin/test_package.h"

#include <cstdio>
#include <cstring>

#include "core/carf/carf_attributes.h"
#include "core/carf/carf_header.h"

namespace cardplug_test {

namespace {

std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        s += two;
    }
    return s;
}

void BlockId(size_t i, uint8_t out[32])
{
    std::memset(out, 0, 32);
    out[30] = 0xB0;
    out[31] = uint8_t(i + 1);
}

} // namespace

std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

std::vector<uint8_t> AdtsFrames(unsigned frames, unsigned size, uint32_t seed)
{
    std::vector<uint8_t> s;
    for (unsigned i = 0; i < frames; ++i) {
        std::vector<uint8_t> f = Pattern(size, seed * 100003u + i);
        f[0] = 0xFF;
        f[1] = 0xF1;
        f[2] = 0x50; // profile LC, 44.1 kHz
        f[3] = uint8_t(0x80 | ((size >> 11) & 3));
        f[4] = uint8_t(size >> 3);
        f[5] = uint8_t(((size & 7) << 5) | 0x1F);
        f[6] = 0xFC;
        s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

std::string TestPackage::AudioCel(size_t i) const
{
    uint8_t block[32];
    BlockId(i, block);
    return Hex(packageId, 32) + "?" + Hex(block, 32);
}

std::string TestPackage::Description() const
{
    std::string d = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n";
    d += "<!DOCTYPE CARAF SYSTEM \"caraf.dtd\">\r\n<CARAF><TITLE NAME=\"T\" UPC=\"1\"><PLAYLIST ID=\"P\">\r\n";
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TestTrack& t = tracks[i];
        d += "<TRACK ID=\"" + t.id + "\" ISRC=\"" + t.isrc + "\" DURATION=\"" + std::to_string(t.durationMs) +
             "\" AUDIO_CEL=\"" + (t.audioCelOverride.empty() ? AudioCel(i) : t.audioCelOverride) + "\">";
        d += "<METADATA NAME=\"" + t.name + "\" ARTIST=\"" + t.artist + "\" " + t.extraMetadata + "/>";
        d += "</TRACK>\r\n";
    }
    d += "</PLAYLIST></TITLE></CARAF>\r\n";
    return d;
}

uint32_t TestPackage::AudioOffset(size_t i) const
{
    const size_t blocks = tracks.size() + 1;
    uint32_t offset = uint32_t(carf::kHeaderSize + carf::kBlockHeaderSize * blocks + 8 * tracks.size());
    for (size_t k = 0; k < i; ++k)
        offset += uint32_t(tracks[k].audio.size());
    return offset;
}

std::vector<uint8_t> TestPackage::Bytes() const
{
    const std::string description = Description();
    const size_t blocks = tracks.size() + 1;
    std::vector<uint8_t> attributes;
    for (const TestTrack& t : tracks) {
        carf::AudioFormat f;
        f.codec = t.codec;
        f.channelCode = t.channelCode;
        f.sampleRateIndex = t.rateIndex;
        f.bitRate = t.bitRate;
        carf::AppendAudioFormatRecord(f, attributes);
    }
    const size_t attributeStart = carf::kHeaderSize + carf::kBlockHeaderSize * blocks;
    std::vector<uint8_t> out(attributeStart);
    out.insert(out.end(), attributes.begin(), attributes.end());
    std::vector<carf::BlockHeader> headers;
    for (size_t i = 0; i < tracks.size(); ++i) {
        carf::BlockHeader h;
        BlockId(i, h.blockId);
        h.type = 0;
        h.dataOffset = uint32_t(out.size());
        h.dataLength = uint32_t(tracks[i].audio.size());
        h.attributeOffset = uint32_t(attributeStart + 8 * i);
        h.attributeLength = 8;
        out.insert(out.end(), tracks[i].audio.begin(), tracks[i].audio.end());
        headers.push_back(h);
    }
    carf::BlockHeader d;
    d.blockId[31] = 0xDD;
    d.type = 5;
    d.dataOffset = uint32_t(out.size());
    d.dataLength = uint32_t(description.size());
    out.insert(out.end(), description.begin(), description.end());
    headers.push_back(d);
    carf::Header header;
    std::memcpy(header.packageId, packageId, 32);
    header.fileLength = uint32_t(out.size());
    header.blockCount = uint16_t(blocks);
    carf::EncodeHeader(header, out.data());
    for (size_t i = 0; i < headers.size(); ++i)
        carf::EncodeBlockHeader(headers[i], out.data() + carf::kHeaderSize + carf::kBlockHeaderSize * i);
    return out;
}

} // namespace cardplug_test
