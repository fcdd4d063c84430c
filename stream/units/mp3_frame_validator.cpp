/*
 * Passes MPEG frames from input to output unchanged, judging each by its header alone, and stops
 * at the first one that does not fit the format set by SetParam. The unit keeps a codec in step
 * with its own life: Open opens it, PrepareStart starts it with the configured format, RunStream
 * ends it on every way out, and Close closes it. The frame count and the content id go straight
 * into variables that the caller supplied through SetParam, so these must outlive the run.
 */
#include "stream/units/mp3_frame_validator.h"

#include <new>

#include "codecs/mp3/mp3_decoder_interface.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/mpeg_frame.h"
#include "stream/units/mpeg_frame_reader.h"
#include "stream/units/zov_encoder.h"

namespace {
constexpr AspuWorkerDetails kFrameValidatorDetails = {170, 181, 201, 219, 219, 358, 878, 884};
}

CAspuMp3FrameValidator::CAspuMp3FrameValidator()
    : CAspuWorkerUnit(kFrameValidatorDetails, 100000), frame_(new uint8_t[kMaxMpegFrameBytes])
{
}

CAspuMp3FrameValidator::~CAspuMp3FrameValidator() = default;

// The codec is created once and kept across Close and a later Open. The nothrow allocation lets a
// lack of memory take the same error path as a codec that refuses to open.
int CAspuMp3FrameValidator::Open()
{
    if (!codec_)
        codec_.reset(new (std::nothrow) mp3::Mp3DecoderInterface);
    if (!codec_ || codec_->Open() != 1) {
        Trace("Open");
        if (codec_)
            codec_->Close();
        ReportError(380, 247);
        return -1;
    }
    decoderOpen_ = true;
    const int result = CAspuWorkerUnit::Open();
    // Undoes the codec's opening, so that a failed Open leaves decoderOpen_ false and Close does
    // not close the codec a second time.
    if (result != 0) {
        codec_->Close();
        decoderOpen_ = false;
    }
    return result;
}

int CAspuMp3FrameValidator::Close()
{
    const int result = CAspuWorkerUnit::Close();
    if (decoderOpen_) {
        codec_->Close();
        decoderOpen_ = false;
    }
    return result;
}

// Answers success without calling the base class, so nothing here holds up the worker's loop;
// Resume matches it.
int CAspuMp3FrameValidator::Pause()
{
    Trace("Pause");
    return 0;
}

int CAspuMp3FrameValidator::Resume()
{
    Trace("Resume");
    return 0;
}

int CAspuMp3FrameValidator::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 30000: rate_ = IntAt(values, i); break;
        case 30001: channels_ = IntAt(values, i); break;
        case 30003: version_ = IntAt(values, i); break;
        case 30004: layer_ = IntAt(values, i); break;
        case 30006: contentId_ = static_cast<uint8_t*>(values[i]); break;
        case 30007: contentIdLength_ = static_cast<int*>(values[i]); break;
        case 300010: frameCount_ = static_cast<int*>(values[i]); break;
        default: break;
        }
    }
    // Worked out after the loop because the ids may come in any order. MPEG-2 layer III at 22050
    // Hz gives an output rate of 32000; other formats keep their own rate. The parameters are
    // already stored when -1 is returned.
    outputRate_ = rate_;
    if (version_ == 2 && layer_ == 3) {
        if (rate_ != 16000 && rate_ != 22050 && rate_ != 24000)
            return -1;
        outputRate_ = 32000;
    }
    return 0;
}

int CAspuMp3FrameValidator::PrepareStart()
{
    if (!codec_ || codec_->StartResampled(version_, layer_, channels_, rate_, outputRate_) < 0) {
        ReportError(kAspuErrorStreamStop, 300);
        // Drops whatever the output still holds and marks it ended, since no worker run will
        // follow to do so.
        if (Output()) {
            Output()->Reset();
            Output()->MarkEnd();
        }
        ReportError(390, 304);
        return -1;
    }
    if (contentId_) {
        MakeContentId(contentId_);
        if (contentIdLength_)
            *contentIdLength_ = 32;
    }
    return 0;
}

void CAspuMp3FrameValidator::RunStream()
{
    // Answers the frame length with the header included, or -1, as ReadMpegFrame expects.
    auto check = [this](const uint8_t* header) {
        MpegFrameHeader f;
        if (!ParseMpegFrameHeader(header, &f) || f.version != version_ || f.layer != layer_ || f.sampleRate != rate_)
            return -1;
        return f.frameLength;
    };
    int frames = 0;
    bool ended = false;
    while (Working()) {
        if (!WaitForInputData(4))
            break;
        const int got = ReadMpegFrame(Input(), frame_.get(), check);
        if (got == 0) {
            ended = true;
            break;
        }
        // The count covers the frames passed on before the bad one, which is not written.
        if (got < 0) {
            if (frameCount_)
                *frameCount_ = frames;
            FailStream(1017, 800, 1024);
            codec_->End();
            return;
        }
        if (!WriteOutput(frame_.get(), static_cast<uint32_t>(got)))
            break;
        ++frames;
    }
    if (frameCount_)
        *frameCount_ = frames;
    // Only a true end of input finishes the stream; a stop or a failed write skips this but still
    // ends the codec below.
    if (ended) {
        FinishStream();
        MarkOutputEnd();
    }
    codec_->End();
}
