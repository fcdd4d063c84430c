/*
 * Builds a disc image and its cue sheet sector by sector, and packs text into CD-TEXT records. One
 * running sector count drives the whole image: gaps, data tracks and audio tracks all advance it,
 * and both the cue sheet's index times and the offsets handed to the audio fill come from it. The
 * noise depends on nothing but the offset, so a test can work out again the bytes expected at a
 * place without reading the image.
 */
#include "tests/support/cd/sim_disc.h"

#include "cd_address.h"

#include <fstream>

namespace test_support {

namespace {

// Mixes the index by multiplying and xor-shifting, with no state carried between calls, so words
// can be made in any order and come out the same on each run.
uint16_t NoiseWord(uint64_t wordIndex)
{
    uint64_t x = wordIndex * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return uint16_t(x);
}

// Bitwise CRC with polynomial 0x1021, high bit first, starting from 0; the result is inverted,
// which is the form a CD-TEXT pack stores.
uint16_t Crc16(const uint8_t* data, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return uint16_t(~crc);
}

}  // namespace

void FillNoise(uint64_t offset, uint8_t* out, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        uint64_t at = offset + i;
        uint16_t w = NoiseWord(at / 2);
        // Words are laid out low byte first, and an odd offset may start a range: offset 3 gives
        // the high byte of word 1.
        out[i] = uint8_t(at % 2 ? w >> 8 : w);
    }
}

cdrom::SimCdSettings WriteSimDisc(const std::filesystem::path& folder, const std::vector<SimTrackSpec>& tracks,
                                  const std::vector<uint8_t>& cdText, const SimAudioFill& audio)
{
    std::ofstream bin(folder / "disc.bin", std::ios::binary);
    std::ofstream cue(folder / "disc.cue");
    cue << "FILE \"disc.bin\" BINARY\n";
    uint64_t sector = 0;
    int session = 1;
    std::vector<uint8_t> buffer(cd::kSectorBytes);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const SimTrackSpec& t = tracks[i];
        // The buffer still holds the last sector of the track before, so it is cleared for the gap
        // to be silent.
        std::fill(buffer.begin(), buffer.end(), 0);
        for (uint32_t s = 0; s < t.gapBefore; ++s, ++sector)
            bin.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
        if (t.session != session) {
            session = t.session;
            cue << "REM SESSION " << (session < 10 ? "0" : "") << session << "\n";
        }
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", i + 1, t.data ? "MODE1/2352" : "AUDIO");
        cue << line;
        if (t.preEmphasis)
            cue << "    FLAGS PRE\n";
        // Taken after the gap has been counted: a 750-sector track followed by a track with a gap
        // of 100 puts the second index at sector 850.
        cd::Msf at = cd::FramesToMsf(uint32_t(sector));
        std::snprintf(line, sizeof line, "    INDEX 01 %02d:%02d:%02d\n", at.m, at.s, at.f);
        cue << line;
        for (uint32_t s = 0; s < t.sectors; ++s, ++sector) {
            if (t.data) {
                std::fill(buffer.begin(), buffer.end(), uint8_t(0x55));
                // Byte 15 of a raw sector is its mode, which has to agree with the MODE1 in the
                // cue sheet.
                buffer[15] = 1;
            } else {
                audio(sector * cd::kSectorBytes, buffer.data(), buffer.size());
            }
            bin.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
        }
    }
    cdrom::SimCdSettings settings;
    settings.cuePath = (folder / "disc.cue").string();
    if (!cdText.empty()) {
        std::ofstream(folder / "disc.cdt", std::ios::binary)
            .write(reinterpret_cast<const char*>(cdText.data()), std::streamsize(cdText.size()));
        settings.cdTextPath = (folder / "disc.cdt").string();
    }
    return settings;
}

std::vector<uint8_t> BuildCdTextPacks(const std::vector<CdTextBlock>& blocks)
{
    std::vector<uint8_t> packs;
    for (const CdTextBlock& block : blocks) {
        // Numbering restarts for each block but runs on from the titles into the performers.
        int sequence = 0;
        for (uint8_t type : {uint8_t(0x80), uint8_t(0x81)}) {
            const auto& items = type == 0x80 ? block.titles : block.performers;
            if (items.empty())
                continue;
            // The text stream with each item's start, then 12-byte payloads.
            std::vector<uint8_t> stream;
            std::vector<size_t> itemStart;
            for (const std::string& item : items) {
                itemStart.push_back(stream.size());
                stream.insert(stream.end(), item.begin(), item.end());
                stream.push_back(0);
                if (block.doubleByte)
                    stream.push_back(0);
            }
            for (size_t at = 0; at < stream.size(); at += 12) {
                size_t item = 0;
                // Finds the item that the pack's first byte belongs to. With "Album" and "First
                // song" the items start at 0 and 6, so the pack at byte 12 names item 1 at
                // position 6.
                while (item + 1 < itemStart.size() && itemStart[item + 1] <= at)
                    ++item;
                size_t position = at - itemStart[item];
                if (block.doubleByte)
                    position /= 2;
                uint8_t pack[18] = {};
                pack[0] = type;
                pack[1] = uint8_t(item);
                pack[2] = uint8_t(sequence++);
                // Position counts characters, not bytes, and stops at 15 to fit four bits: block 1
                // in double-byte text at byte 12 of an item gives 0x96.
                pack[3] = uint8_t((block.doubleByte ? 0x80 : 0) | ((block.block & 7) << 4) | std::min<size_t>(position, 15));
                for (size_t k = 0; k < 12 && at + k < stream.size(); ++k)
                    pack[4 + k] = stream[at + k];
                uint16_t crc = Crc16(pack, 16);
                pack[16] = uint8_t(crc >> 8);
                pack[17] = uint8_t(crc);
                packs.insert(packs.end(), pack, pack + 18);
            }
        }
    }
    return packs;
}

}  // namespace test_support
