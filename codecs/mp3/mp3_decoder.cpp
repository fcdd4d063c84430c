/*
 * Decodes layer III frames into interleaved 16-bit PCM. DecodeFrames checks the whole buffer
 * first, then passes each frame to DecodeFrame, which adds the frame's main data to the reservoir
 * and takes each granule from scale factors through to synthesis. The reservoir, overlap memory,
 * synthesis history and scale factors carry over between frames, so frames must come in stream
 * order. Open has to succeed before Start, and Start has to come before decoding.
 */
#include "codecs/mp3/mp3_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "codecs/common/bit_reader.h"
#include "codecs/mp3/frame_header.h"
#include "codecs/mp3/huffman_decoder.h"
#include "codecs/mp3/hybrid_filter.h"
#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/polyphase_synthesis.h"
#include "codecs/mp3/reorder_alias.h"
#include "codecs/mp3/requantize.h"
#include "codecs/mp3/scale_factors.h"
#include "codecs/mp3/side_info.h"
#include "codecs/mp3/stereo_processing.h"

namespace mp3 {

// The main-data bit reservoir: the main data bytes of recent frames, contiguous, counted from the
// start of the stream so that a frame's back pointer can be checked against what arrived and what
// the previous frame already consumed.
struct Mp3Decoder::Reservoir {
    static constexpr size_t kCapacity = 8192;  // back pointers reach 511 bytes, frames add < 2 KB
    static constexpr size_t kKeep = 1024;
    uint8_t bytes[kCapacity];
    size_t size = 0;          // bytes held
    uint64_t written = 0;     // bytes appended since the reservoir was last emptied
    uint64_t consumed = 0;    // where the last decoded frame's main data ended (rounded up to a byte)

    void Clear()
    {
        size = 0;
        written = 0;
        consumed = 0;
    }
    void Append(const uint8_t* data, size_t n)
    {
        // When the new bytes do not fit, only the newest kKeep bytes move to the front. With size
        // 7000 and n 1400 the sum is 8400, so 1024 bytes stay and size ends at 2424. The two
        // regions can overlap, hence memmove.
        if (size + n > kCapacity) {
            const size_t keep = std::min(size, kKeep);
            std::memmove(bytes, bytes + size - keep, keep);
            size = keep;
        }
        std::memcpy(bytes + size, data, n);
        size += n;
        // Trimming leaves this count alone, so stream positions stay valid and Holds turns false
        // for bytes that were dropped.
        written += n;
    }
    // Address of the byte at stream position `at`, which must still be held.
    const uint8_t* At(uint64_t at) const { return bytes + (size - (written - at)); }
    // The first test keeps the unsigned subtraction from wrapping.
    bool Holds(uint64_t at) const { return at <= written && written - at <= size; }
};

Mp3Decoder::Mp3Decoder() = default;
Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::Open()
{
    try {
        huffman_ = std::make_unique<HuffmanDecoder>();
        hybrid_ = std::make_unique<HybridFilter>();
        alias_ = std::make_unique<AliasCoefficients>();
        reservoir_ = std::make_unique<Reservoir>();
        history_ = std::make_unique<SynthesisHistory[]>(kMaxChannels);
        overlap_ = std::make_unique<OverlapMemory[]>(kMaxChannels);
        // Built last because IsOpen looks at this pointer alone: once it is set, the other tables
        // and state exist too.
        synthesis_ = std::make_unique<PolyphaseSynthesis>();
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    ResetStreamState();
    started_ = false;
    return true;
}

void Mp3Decoder::Close()
{
    synthesis_.reset();
    huffman_.reset();
    hybrid_.reset();
    alias_.reset();
    reservoir_.reset();
    history_.reset();
    overlap_.reset();
    started_ = false;
}

void Mp3Decoder::ResetStreamState()
{
    if (!IsOpen())
        return;
    reservoir_->Clear();
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        history_[ch] = SynthesisHistory{};
        for (auto& band : overlap_[ch])
            band.fill(0.0);
        scaleFactors_[ch] = ScaleFactors{};
    }
}

void Mp3Decoder::Start()
{
    ResetStreamState();
    started_ = IsOpen();
}

void Mp3Decoder::End()
{
    ResetStreamState();
    started_ = false;
}

int Mp3Decoder::DecodeFrames(const uint8_t* data, size_t size, int16_t* pcm, size_t pcmCapacity, size_t* samples)
{
    *samples = 0;
    int frames = 0;
    size_t needed = 0;
    // Every check comes before the first frame is decoded, so a refused buffer leaves the stream
    // state as it was.
    if (!started_ || data == nullptr || !TestFrameSequence(data, size, &frames, &needed) || needed > pcmCapacity ||
        (needed > 0 && pcm == nullptr))
        return -1;
    size_t offset = 0;
    size_t produced = 0;
    for (int f = 0; f < frames; ++f) {
        FrameHeader h;
        ParseFrameHeader(data + offset, &h);
        // A skipped frame adds 0 here, so the next frame's PCM follows without a gap.
        produced += DecodeFrame(data + offset, pcm + produced);
        offset += static_cast<size_t>(FrameBytes(h));
    }
    *samples = produced;
    return 0;
}

size_t Mp3Decoder::DecodeFrame(const uint8_t* frame, int16_t* pcm)
{
    FrameHeader h;
    ParseFrameHeader(frame, &h);
    const int nch = h.channels;
    const uint8_t* payload = frame + 4 + (h.crc ? 2 : 0);  // the CRC word is not checked
    const int dataLength = FrameDataLength(h);
    const int mainBytes = dataLength - h.SideInfoBytes();
    Reservoir& res = *reservoir_;

    SideInfo si;
    // Emptying the reservoir restarts its positions at 0, so later frames that point back past
    // this one are skipped until enough data has arrived again.
    if (mainBytes < 0 || !ReadSideInfo(payload, h, mainBytes, &si, log_)) {
        res.Clear();
        return 0;
    }
    const uint64_t frameStart = res.written;  // stream position of this frame's own main data
    // Appended before the back pointer is checked, because later frames may refer to these bytes
    // even if this frame is skipped.
    if (mainBytes > 0)
        res.Append(payload + h.SideInfoBytes(), static_cast<size_t>(mainBytes));
    // Refuses data from before the reservoir's start, data already consumed and data trimmed away.
    // With frameStart 1000 and a back pointer of 200, decoding would begin at 800, which fails if
    // consumed is 850.
    if (si.main_data_begin > frameStart || frameStart - si.main_data_begin < res.consumed ||
        !res.Holds(frameStart - si.main_data_begin))
        return 0;  // the reservoir lacks the data this frame refers to

    const uint64_t begin = frameStart - si.main_data_begin;
    codecs::BitReader br(res.At(begin), static_cast<size_t>(res.written - begin));
    const ScaleFactorBands& bands = BandsFor(h.mpeg1, h.frequencyIndex);

    GranuleLines xr[kMaxChannels];
    QuantisedLines q;
    int clipped = 0;
    for (int gr = 0; gr < h.Granules(); ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            GranuleChannelInfo& g = si.gr[gr][ch];
            // A granule's coded length in layer III covers scale factors and Huffman data
            // together, so the position is noted before either is read.
            const uint64_t part2Start = br.Position();
            if (h.mpeg1)
                ReadScaleFactorsMpeg1(br, g, si.scfsi[ch], gr, &scaleFactors_[ch]);
            else
                ReadScaleFactorsMpeg2(br, &g, h.Intensity() && ch == 1, &scaleFactors_[ch]);
            const int count = huffman_->DecodeGranule(br, g, bands, h.mpeg1, part2Start, q, log_);
            Requantize(q, count, g, scaleFactors_[ch], bands, xr[ch]);
        }
        // Stereo processing needs the requantized lines of both channels, which is why the channel
        // loop is split in two around it.
        if (nch == 2)
            ProcessStereo(h, bands, StereoGranule{{&xr[0], &xr[1]}, {&si.gr[gr][0], &si.gr[gr][1]}, &scaleFactors_[1]});
        for (int ch = 0; ch < nch; ++ch) {
            const GranuleChannelInfo& g = si.gr[gr][ch];
            Reorder(g, bands, xr[ch]);
            ReduceAliasing(g, *alias_, xr[ch]);
            hybrid_->Transform(g, xr[ch], overlap_[ch]);
            // Channels interleave through the start offset and the stride: in stereo, granule 1
            // starts at sample 1152 for channel 0 and 1153 for channel 1.
            clipped += synthesis_->Synthesize(xr[ch], history_[ch], pcm + gr * kLinesPerGranule * nch + ch, nch);
        }
    }
    // Main data starts on whole bytes, so 4001 bits read count as 501 bytes.
    res.consumed = begin + (br.Position() + 7) / 8;
    if (clipped > 0)
        log_.Emit(DiagnosticStream::kOut, std::to_string(clipped) + " samples clipped.\n");
    return static_cast<size_t>(FrameSamples(h));
}

}  // namespace mp3
