/*
 * Turns compressed audio frames into PCM in batches. The base class runs the whole stream: it
 * gathers frames into the slots of one list, has the codec decode them into a second list and
 * writes the results to the output. The derived units supply only the steps that depend on the
 * format: reading a frame, starting and ending the codec, decoding and the error reports.
 * PrepareStart makes the codec active before the worker streams, and Deactivate ends it on failure
 * or when the stream is left. Both lists are reused from batch to batch, so their counts and
 * capacities are set again each time.
 */
#include "stream/units/zov_decoders.h"

#include <cstring>
#include <new>

#include "codecs/aac/decoder/aac_decoder.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "codecs/mp3/mp3_decoder_interface.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/adts_frame_reader.h"
#include "stream/units/mpeg_frame.h"
#include "stream/units/mpeg_frame_reader.h"

namespace {
constexpr AspuWorkerDetails kAacDetails = {157, 166, 186, 201, 213, 685, 322, 327};
constexpr AspuWorkerDetails kSdDetails = {124, 134, 154, 170, 182, 689, 261, 266};
constexpr AspuWorkerDetails kMp3Details = {133, 144, 164, 182, 182, 322, 857, 863};
constexpr uint32_t kAdtsSlot = 1536;
}  // namespace

// Both lists get the same number of slots, one output slot for each input frame. The AAC units'
// 4096 output bytes are 1024 samples x 2 channels x 2 bytes, the MP3 unit's 4608 are 1152 x 2 x 2.
CAspuZovDecoderBase::CAspuZovDecoderBase(const AspuWorkerDetails& details, uint32_t slots, uint32_t inSlot, uint32_t outSlot)
    : CAspuWorkerUnit(details, 100000), in_(slots, inSlot), out_(slots, outSlot), slots_(slots)
{
}

// The exchange lets just one caller see true, so EndCodec runs once per activation however many
// paths end up here.
void CAspuZovDecoderBase::Deactivate()
{
    if (active_.exchange(false))
        EndCodec();
}

int CAspuZovDecoderBase::PrepareStart()
{
    drained_.store(false);
    // Set before StartCodec so that Deactivate also undoes a start that failed halfway; EndCodec
    // therefore has to cope with a codec that was never made.
    active_.store(true);
    if (StartCodec() != 0) {
        Deactivate();
        return -1;
    }
    return 0;
}

int CAspuZovDecoderBase::Pause()
{
    if (state_.load() == kAspuStopped) {
        Trace("Pause");
        // A stopped unit accepts a pause only if its input had run out, since later units may
        // still be working on what it wrote. A stop for another reason gives -1.
        return drained_.load() ? 0 : -1;
    }
    return CAspuWorkerUnit::Pause();
}

int CAspuZovDecoderBase::Resume()
{
    if (state_.load() == kAspuStopped) {
        Trace("Resume");
        return drained_.load() ? 0 : -1;
    }
    return CAspuWorkerUnit::Resume();
}

void CAspuZovDecoderBase::RunStream()
{
    bool ended = false;
    while (Working() && !ended) {
        in_->capacity = slots_;
        in_->count = 0;
        uint32_t frames = 0;
        while (frames < slots_) {
            AspFrameEntry& entry = in_[frames];
            // Clears what the previous batch left in the slot; the ADTS reader relies on this when
            // a frame comes up short.
            std::memset(entry.data, 0, entry.capacity);
            entry.length = 0;
            entry.flags = 0;
            if (!WaitForInputData(1))
                break;
            const int got = ReadFrame(entry);
            if (got == 0) {
                ended = true;
                break;
            }
            if (got < 0) {
                ReportBadFrame();
                Deactivate();
                return;
            }
            ++frames;
        }
        // The wait above can also end because the stream is being ended; the frames gathered so
        // far are then dropped.
        if (!Working())
            break;
        if (frames > 0) {
            // A short last batch shows the codec only its filled slots: with 5 frames in 16 slots,
            // capacity and count are both 5. The next round restores the full capacity.
            in_->capacity = frames;
            in_->count = frames;
            out_->capacity = slots_;
            out_->count = 0;
            for (uint32_t i = 0; i < slots_; ++i)
                out_[i].length = 0;
            if (Decode(in_.get(), out_.get()) != 0) {
                ReportDecodeError();
                Deactivate();
                return;
            }
            bool stopped = false;
            for (uint32_t i = 0; i < out_->count && !stopped; ++i)
                stopped = !WriteOutput(out_[i].data, out_[i].length);
            if (stopped)
                break;
        }
    }
    if (ended) {
        MarkOutputEnd();
        // Stored before FinishStream, so that a Pause or Resume arriving once the stream has
        // finished already finds it true.
        drained_.store(true);
        FinishStream();
    }
    Deactivate();
}

CAspuZovDecoder::CAspuZovDecoder() : CAspuZovDecoder(kAacDetails, 26000, {429, 21, 434, 461, 130, 466}) {}

CAspuZovDecoder::CAspuZovDecoder(const AspuWorkerDetails& details, int firstParam, const StreamErrors& errors)
    : CAspuZovDecoderBase(details, 16, kAdtsSlot, 4096), firstParam_(firstParam), errors_(errors)
{
}

CAspuZovDecoder::~CAspuZovDecoder() = default;

CAspuSdDecoder::CAspuSdDecoder() : CAspuZovDecoder(kSdDetails, 24000, {366, 21, 371, 441, 120, 446}) {}

int CAspuZovDecoder::Open()
{
    if (AacLibInit() != 1) {
        Trace("Open");
        ReportError(380, 260);
        return -1;
    }
    return CAspuWorkerUnit::Open();
}

int CAspuZovDecoder::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        // The ids are relative to the unit's first one: with 24000 as the first, 24001 sets the
        // bits and 24002 the channels.
        if (ids[i] == firstParam_)
            rate_ = IntAt(values, i);
        else if (ids[i] == firstParam_ + 1)
            bits_ = IntAt(values, i);
        else if (ids[i] == firstParam_ + 2)
            channels_ = IntAt(values, i);
    }
    return 0;
}

int CAspuZovDecoder::StartCodec()
{
    // The decoder object is kept for later starts, while Init runs at every start with the current
    // parameters.
    if (!codec_)
        codec_.reset(new (std::nothrow) codecs::aac::AacDecoder);
    if (!codec_ ||
        codec_->Init(static_cast<uint32_t>(rate_), static_cast<uint32_t>(bits_), static_cast<uint32_t>(channels_)) != 1) {
        ReportError(kAspuErrorStreamStop, 648);
        // The output is emptied and marked as ended, so that the next unit does not wait for PCM
        // that will not come.
        if (Output()) {
            Output()->Reset();
            Output()->MarkEnd();
        }
        ReportError(390, 651);
        return -1;
    }
    return 0;
}

int CAspuZovDecoder::ReadFrame(AspFrameEntry& entry)
{
    uint32_t got = 0;
    const int length = ReadAdtsFrame(*Input(), entry.data, entry.capacity, &got);  // what is missing stays zero
    if (length > 0) {
        entry.length = static_cast<uint32_t>(length);
        entry.flags = 7;
    }
    return length;
}

int CAspuZovDecoder::Decode(AspFrameList* in, AspFrameList* out) { return codec_->DecodeFrames(in, out); }

void CAspuZovDecoder::EndCodec()
{
    if (codec_)
        codec_->End();
}

// The frame slot holds the largest frame the header test admits, not only the largest layer III frame.
CAspuZovMp3Decoder::CAspuZovMp3Decoder() : CAspuZovDecoderBase(kMp3Details, 64, kMaxMpegFrameBytes, 4608) {}

CAspuZovMp3Decoder::~CAspuZovMp3Decoder() = default;

int CAspuZovMp3Decoder::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 31002: channels_ = IntAt(values, i); break;
        case 31007: version_ = IntAt(values, i); break;
        case 31008: layer_ = IntAt(values, i); break;
        default: break;
        }
    }
    return 0;
}

// Opens and starts the codec anew each time, with the object itself kept between starts. Every
// failure takes the same path: two reports with an emptied and ended output between them.
int CAspuZovMp3Decoder::StartCodec()
{
    auto fail = [this](int detail1000, int code1, int code2, int detail) {
        if (code1)
            ReportError(code1, detail1000);
        if (Output()) {
            Output()->Reset();
            Output()->MarkEnd();
        }
        ReportError(code2, detail);
        return -1;
    };
    // A failure is undone by the deactivation that follows it (end, then close).
    if (!codec_)
        codec_.reset(new (std::nothrow) mp3::Mp3DecoderInterface);
    if (!codec_ || codec_->Open() != 1)
        return fail(263, 380, 390, 267);
    if (codec_->Start(version_, layer_, channels_) < 0)
        return fail(282, kAspuErrorStreamStop, 390, 286);
    return 0;
}

int CAspuZovMp3Decoder::ReadFrame(AspFrameEntry& entry)
{
    // Gives the frame reader the length of the frame a header announces, or -1 if the header does
    // not parse.
    auto check = [](const uint8_t* header) {
        MpegFrameHeader f;
        return ParseMpegFrameHeader(header, &f) ? f.frameLength : -1;
    };
    // No capacity is passed along, so the slot must never be smaller than kMaxMpegFrameBytes.
    const int length = ReadMpegFrame(Input(), entry.data, check);
    if (length > 0) {
        entry.length = static_cast<uint32_t>(length);
        entry.flags = 4;
    }
    return length;
}

int CAspuZovMp3Decoder::Decode(AspFrameList* in, AspFrameList* out) { return codec_->DecodeList(in, out); }

void CAspuZovMp3Decoder::EndCodec()
{
    if (!codec_)
        return;
    codec_->End();
    codec_->Close();
}
