/*
 * Parses the side information in strict bit order into a freshly reset structure, then judges
 * whether the frame can be decoded. A fault clears a flag but parsing continues, so the structure
 * is filled in even when the result is false. Reuse of scale factors is settled last, once the
 * block types of both granules are known.
 */
#include "codecs/mp3/side_info.h"

#include "codecs/common/bit_reader.h"
#include "codecs/mp3/huffman_tables.h"

namespace mp3 {

bool ReadSideInfo(const uint8_t* bytes, const FrameHeader& h, int mainDataBytes, SideInfo* si,
                  const Diagnostics& log)
{
    codecs::BitReader br(bytes, static_cast<size_t>(h.SideInfoBytes()));
    const int nch = h.channels;
    *si = SideInfo{};
    if (h.mpeg1) {
        si->main_data_begin = br.Read(9);
        // Skips the private bits. The widths must add up to the size of the side information:
        // MPEG-1 mono has 9 + 5 + 4 + 2 * 59 = 136 bits, or 17 bytes.
        br.Skip(nch == 1 ? 5 : 3);
        for (int ch = 0; ch < nch; ++ch)
            for (int b = 0; b < 4; ++b)
                si->scfsi[ch][b] = br.Read(1);
    } else {
        si->main_data_begin = br.Read(8);
        br.Skip(nch == 1 ? 1 : 2);
    }

    bool valid = true;
    bool anyShort = false;
    uint64_t part23Bits = 0;
    for (int gr = 0; gr < h.Granules(); ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            GranuleChannelInfo& g = si->gr[gr][ch];
            g.part2_3_length = br.Read(12);
            g.big_values = br.Read(9);
            g.global_gain = br.Read(8);
            g.scalefac_compress = br.Read(h.mpeg1 ? 4 : 9);
            g.window_switching_flag = br.Read(1);
            // Both branches consume 22 bits, so the fields after them sit at the same position
            // either way.
            if (g.window_switching_flag) {
                g.block_type = br.Read(2);
                g.mixed_block_flag = br.Read(1);
                g.table_select[0] = br.Read(5);
                g.table_select[1] = br.Read(5);
                for (unsigned& gain : g.subblock_gain)
                    gain = br.Read(3);
                if (g.block_type == 0) {
                    log.Emit(DiagnosticStream::kOut, h.mpeg1 ? "Side info bad: block_type == 0 in split block.A\n"
                                                             : "Side info bad: block_type == 0 in split block.B\n");
                    valid = false;
                }
                // Split blocks transmit no region counts; the implied ones add up to 20, as 8 + 12
                // or 7 + 13.
                g.region0_count = (g.block_type == 2 && !g.mixed_block_flag) ? 8 : 7;
                g.region1_count = 20 - g.region0_count;
                if (g.block_type == 2)
                    anyShort = true;
            } else {
                for (unsigned& t : g.table_select)
                    t = br.Read(5);
                g.region0_count = br.Read(4);
                g.region1_count = br.Read(3);
                g.block_type = 0;
            }
            if (h.mpeg1)
                g.preflag = br.Read(1);
            g.scalefac_scale = br.Read(1);
            g.count1table_select = br.Read(1);
            for (unsigned t : g.table_select)
                if (!PairTableExists(static_cast<int>(t)))
                    valid = false;
            part23Bits += g.part2_3_length;
        }
    }
    // Compared in bits: 100 reservoir bytes and 300 own bytes allow 3200. A negative mainDataBytes
    // counts as zero.
    if (uint64_t(si->main_data_begin) * 8 + uint64_t(mainDataBytes > 0 ? mainDataBytes : 0) * 8 < part23Bits)
        valid = false;
    // One short block in either channel or granule cancels reuse for both channels, so granule 1
    // then reads its own factors.
    if (h.mpeg1 && anyShort)
        for (auto& channel : si->scfsi)
            for (unsigned& bit : channel)
                bit = 0;
    return valid;
}

}  // namespace mp3
