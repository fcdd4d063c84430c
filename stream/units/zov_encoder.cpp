/*
 * Collects PCM into batches, encodes each batch in one call and writes the resulting frames to the
 * output. Open sets the default coder settings, SetParam may then change them, and PrepareStart
 * checks them and starts the encoder before RunStream loops. Input pieces may have any length;
 * they are laid end to end across the slots, so a block can be made of several reads. The frame
 * count and the content id go back through pointers the caller supplied.
 */
#include "stream/units/zov_encoder.h"

#include <algorithm>
#include <cstring>

#include "codecs/aac/decoder/aac_decoder_api.h"
#include "codecs/aac/encoder/aac_encoder.h"
#include "core/util/ids.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {
constexpr AspuWorkerDetails kEncoderDetails = {197, 206, 225, 241, 253, 371, 803, 808};
// 66 slots: the last batch may hold up to 64 blocks of input and still needs the two flush blocks
// after them.
constexpr uint32_t kSlots = CAspuZovEncoder::kBatchBlocks + CAspuZovEncoder::kFlushBlocks;
// One stereo block: 1024 samples x 2 channels x 2 bytes.
constexpr uint32_t kSlotBytes = 4096;

// The zeroed data matters for the input list: it is the silence that pads a partial last block and
// fills the flush blocks.
void ClearList(AspFrameListBuffer& list, uint32_t slots)
{
    list->capacity = slots;
    list->count = 0;
    for (uint32_t i = 0; i < slots; ++i) {
        std::memset(list[i].data, 0, list[i].capacity);
        list[i].length = 0;
        list[i].flags = 0;
    }
}
}  // namespace

void MakeContentId(uint8_t id[32])
{
    GUID guid{};
    zov::NewGuid(&guid);
    std::memset(id, 0, 32);
    std::memcpy(id, &guid, 16);
}

CAspuZovEncoder::CAspuZovEncoder()
    : CAspuWorkerUnit(kEncoderDetails, 100000),
      in_(std::make_unique<AspFrameListBuffer>(kSlots, kSlotBytes)),
      out_(std::make_unique<AspFrameListBuffer>(kSlots, kSlotBytes))
{
}

CAspuZovEncoder::~CAspuZovEncoder() = default;

int CAspuZovEncoder::Open()
{
    // Puts the coder settings back to their defaults, so SetParam has to come after Open to have
    // an effect.
    rate_ = 44100;
    channels_ = 2;
    flags_ = 1;
    bitRate_ = 128000;
    if (AacLibInit() == 0) {
        Trace("Open");
        ReportError(280, 265);
        return -1;
    }
    return CAspuWorkerUnit::Open();
}

int CAspuZovEncoder::Pause()
{
    Trace("Pause");
    return 0;
}

int CAspuZovEncoder::Resume()
{
    Trace("Resume");
    return 0;
}

int CAspuZovEncoder::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 25000: rate_ = IntAt(values, i); break;
        case 25002: channels_ = IntAt(values, i); break;
        case 25005: flags_ = IntAt(values, i); break;
        case 25006: bitRate_ = IntAt(values, i); break;
        // The three pointers are kept, not what they point to: the caller's memory must stay valid
        // until the stream has finished.
        case 25007: contentId_ = static_cast<uint8_t*>(values[i]); break;
        case 25008: contentIdLength_ = static_cast<int*>(values[i]); break;
        case 25011: frameCount_ = static_cast<int*>(values[i]); break;
        default: break;
        }
    }
    return 0;
}

int CAspuZovEncoder::PrepareStart()
{
    // The channel limit also protects the slots, since a third channel would make a block larger
    // than 4096 bytes.
    if (channels_ < 1 || channels_ > 2 || AacEncoderStart(flags_, bitRate_, rate_, channels_) == 0) {
        OutputDebugStringA("AacEncoderStart ERROR\n");
        ReportError(kAspuErrorStreamStop, 322);
        if (Output()) {
            Output()->Reset();
            Output()->MarkEnd();
        }
        ReportError(290, 325);
        return -1;
    }
    if (contentId_) {
        MakeContentId(contentId_);
        if (contentIdLength_)
            *contentIdLength_ = 32;
    }
    return 0;
}

void CAspuZovEncoder::RunStream()
{
    const uint32_t block = static_cast<uint32_t>(channels_) * 2048;
    int frames = 0;
    bool last = false;
    while (Working() && !last) {
        AspFrameListBuffer& in = *in_;
        AspFrameListBuffer& out = *out_;
        ClearList(in, kSlots);
        ClearList(out, kSlots);
        // Fill up to 64 blocks, the batch as one run of bytes across the slots.
        uint32_t filled = 0;
        const uint32_t batchBytes = kBatchBlocks * block;
        while (filled < batchBytes) {
            const uint32_t want = std::min<uint32_t>(2048, batchBytes - filled);
            if (!WaitForInputData(want))
                break;
            int got = 0;
            uint8_t piece[2048];
            Input()->Read(want, &got, piece);
            if (got == -1) {
                last = true;
                break;
            }
            for (int i = 0; i < got;) {
                // With stereo blocks of 4096 bytes, 3000 bytes filled and 2048 read, 1096 bytes
                // complete slot 0 and the other 952 start slot 1.
                const uint32_t at = filled + static_cast<uint32_t>(i);
                const uint32_t slot = at / block;
                const uint32_t offset = at % block;
                const uint32_t n = std::min<uint32_t>(block - offset, static_cast<uint32_t>(got - i));
                std::memcpy(in[slot].data + offset, piece + i, n);
                i += static_cast<int>(n);
            }
            filled += static_cast<uint32_t>(got);
        }
        if (!Working())
            break;
        // The last batch rounds up to whole blocks: 10000 stereo bytes make 3 blocks, plus 2 for
        // the flush, so 5 are encoded. If the input ended exactly at a batch boundary, the last
        // batch holds just the 2 flush blocks.
        uint32_t blocks = last ? (filled + block - 1) / block + kFlushBlocks : kBatchBlocks;
        for (uint32_t i = 0; i < blocks; ++i)
            in[i].length = block;
        in->count = blocks;
        out->capacity = kSlots;
        out->count = 0;
        if (AacEncodeFrames(in.get(), out.get()) != 0) {
            ReportError(kAspuErrorStreamStop, 953);
            Output()->Reset();
            MarkOutputEnd();
            FinishStream();
            ReportError(140, 968);
            break;
        }
        uint32_t produced = out->count;
        // Takes the flush frames off the end of the batch; the test keeps the unsigned count from
        // wrapping when fewer than two came out.
        if (last)
            produced = produced >= kFlushBlocks ? produced - kFlushBlocks : 0;
        bool stopped = false;
        for (uint32_t i = 0; i < produced && !stopped; ++i)
            stopped = !WriteOutput(out[i].data, out[i].length);
        frames += static_cast<int>(produced);
        if (stopped)
            break;
    }
    // At a normal end the count is stored before FinishStream, so whoever waits for the finish can
    // read it.
    if (frameCount_)
        *frameCount_ = frames;
    MarkOutputEnd();
    FinishStream();
}
