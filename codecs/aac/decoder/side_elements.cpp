/*
 * Steps the bit reader over the parts of a stream that carry no channel data, and keeps only the
 * channel layout of a program configuration. Each function expects the reader just behind the
 * element identifier, or at the header for ADTS, and leaves it behind the last bit of the element.
 * Lengths come from the stream itself.
 */
#include "codecs/aac/decoder/side_elements.h"

namespace codecs::aac {

namespace {
constexpr uint32_t kSyncword = 0xFFF;
}

void SkipAdtsHeader(BitReader& reader)
{
    reader.ByteAlign();
    // Taken after the alignment, so a failed match goes back to the byte boundary.
    const uint64_t start = reader.Position();
    if (reader.Read(12) != kSyncword) {
        reader.Seek(start);
        return;
    }
    // ID, layer, protection_absent.
    reader.Skip(1 + 2);
    const bool protectionAbsent = reader.ReadBit();
    // profile, sampling_frequency_index, private_bit, channel_configuration, original_copy, home,
    // the two copyright bits, aac_frame_length, adts_buffer_fullness,
    // number_of_raw_data_blocks_in_frame.
    reader.Skip(2 + 4 + 1 + 3 + 1 + 1 + 1 + 1 + 13 + 11 + 2);
    // The header is 56 bits up to here, 7 bytes; the checksum makes it 9.
    if (!protectionAbsent)
        reader.Skip(16);  // crc_check, not verified
}

void SkipDataStreamElement(BitReader& reader)
{
    reader.Skip(4);  // element_instance_tag
    const bool align = reader.ReadBit();
    uint32_t count = reader.Read(8);
    // 255 is an escape: a second byte of 10 gives 265, and the largest count is 510.
    if (count == 255)
        count += reader.Read(8);
    if (align)
        reader.ByteAlign();
    reader.Skip(uint64_t(count) * 8);
}

void SkipFillElement(BitReader& reader)
{
    uint32_t count = reader.Read(4);
    // The escape byte counts from 14: 0 gives 14 and 1 gives 15, so the largest count is 269.
    if (count == 15)
        count += reader.Read(8) - 1;
    reader.Skip(uint64_t(count) * 8);
}

bool ReadProgramConfig(BitReader& reader, ProgramConfig* config)
{
    config->tag = static_cast<int>(reader.Read(4));
    config->objectType = static_cast<int>(reader.Read(2));
    config->samplingIndex = static_cast<int>(reader.Read(4));
    // Four bits give at most 15 entries and the two LFE bits at most 3, which are the sizes of the
    // lists in ProgramConfig.
    config->frontCount = static_cast<int>(reader.Read(4));
    config->sideCount = static_cast<int>(reader.Read(4));
    config->backCount = static_cast<int>(reader.Read(4));
    config->lfeCount = static_cast<int>(reader.Read(2));
    const int assocCount = static_cast<int>(reader.Read(3));
    const int couplingCount = static_cast<int>(reader.Read(4));
    config->mixdown = false;
    if (reader.ReadBit()) {  // mono_mixdown_present
        reader.Skip(4);
        config->mixdown = true;
    }
    if (reader.ReadBit()) {  // stereo_mixdown_present
        reader.Skip(4);
        config->mixdown = true;
    }
    if (reader.ReadBit()) {  // matrix_mixdown_idx_present
        reader.Skip(2 + 1);
        config->mixdown = true;
    }
    auto readList = [&reader](ProgramConfigEntry* list, int count) {
        for (int i = 0; i < count; ++i) {
            list[i].isPair = reader.ReadBit();
            list[i].tag = static_cast<int>(reader.Read(4));
        }
    };
    readList(config->front, config->frontCount);
    readList(config->side, config->sideCount);
    readList(config->back, config->backCount);
    // LFE entries have no pair bit in the stream, only the tag.
    for (int i = 0; i < config->lfeCount; ++i)
        config->lfe[i] = ProgramConfigEntry{false, static_cast<int>(reader.Read(4))};
    reader.Skip(uint64_t(assocCount) * 4);
    reader.Skip(uint64_t(couplingCount) * 5);  // cc_element_is_ind_sw, valid_cc_element_tag_select
    reader.ByteAlign();
    const uint32_t commentBytes = reader.Read(8);
    reader.Skip(uint64_t(commentBytes) * 8);
    // Running out is tested only here, so after false the config is already overwritten and must
    // not be used.
    return !reader.Overrun();
}

}  // namespace codecs::aac
