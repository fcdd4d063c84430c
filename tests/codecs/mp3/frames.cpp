/*
 * Builds frames in zero-filled vectors by setting the header and, for MPEG-1, main_data_begin;
 * Repeat joins copies into a stream. The sizes are fixed to match the header bytes, so changing a
 * rate means changing the length too.
 */
#include "tests/codecs/mp3/frames.h"

namespace mp3test {

std::vector<uint8_t> SilentMpeg1Frame(unsigned mainDataBegin, bool crc)
{
    std::vector<uint8_t> f(417, 0);
    f[0] = 0xFF;
    f[1] = crc ? 0xFA : 0xFB;
    f[2] = 0x90;  // 128 kbit/s, 44100 Hz
    f[3] = 0x00;  // stereo
    const size_t side = crc ? 6 : 4;
    // The nine bits of main_data_begin straddle two bytes: 100 gives 0x32 and 0x00, while 101
    // gives 0x32 and 0x80. Values above 511 do not fit.
    f[side] = static_cast<uint8_t>(mainDataBegin >> 1);
    f[side + 1] = static_cast<uint8_t>((mainDataBegin & 1) << 7);
    return f;
}

std::vector<uint8_t> SilentMpeg2Frame(bool mono)
{
    // 72 * 64000 / 22050 gives 208 after truncation.
    std::vector<uint8_t> f(208, 0);
    f[0] = 0xFF;
    f[1] = 0xF3;
    f[2] = 0x80;  // 64 kbit/s, 22050 Hz
    f[3] = mono ? 0xC0 : 0x00;
    return f;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& frame, int times)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

}  // namespace mp3test
