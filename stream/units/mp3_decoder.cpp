/*
 * Turns a stream of MPEG audio frames into PCM, a batch at a time. Open creates the codec,
 * PrepareStart starts it with the version, layer and channels from SetParam, and RunStream
 * collects whole frames, decodes them together and writes the result to the output. RunStream ends
 * the codec on each way out, while Close closes it.
 */
#include "stream/units/mp3_decoder.h"

#include <cstring>
#include <new>

#include "codecs/mp3/mp3_decoder_interface.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/mpeg_frame.h"
#include "stream/units/mpeg_frame_reader.h"

namespace {
constexpr AspuWorkerDetails kMp3DecoderDetails = {101, 110, 130, 145, 157, 350, 648, 653};
}

CAspuMp3Decoder::CAspuMp3Decoder()
    : CAspuWorkerUnit(kMp3DecoderDetails, 100000),
      frames_(new uint8_t[kBatchFrames * kMaxMpegFrameBytes]),
      pcm_(new int16_t[kPcmBytes / 2])
{
}

CAspuMp3Decoder::~CAspuMp3Decoder() = default;

// Opens the worker first, then the codec. If the codec fails, Close undoes the worker's part;
// decoderOpen_ is still false then, so the codec is not closed.
int CAspuMp3Decoder::Open()
{
    const int result = CAspuWorkerUnit::Open();
    if (result != 0)
        return result;
    if (!codec_)
        codec_.reset(new (std::nothrow) mp3::Mp3DecoderInterface);
    if (!codec_ || codec_->Open() != 1) {
        ReportError(380, 206);
        Close();
        return -1;
    }
    decoderOpen_ = true;
    return 0;
}

// The codec is closed after the worker, and decoderOpen_ keeps a second call from closing it
// again.
int CAspuMp3Decoder::Close()
{
    const int result = CAspuWorkerUnit::Close();
    if (decoderOpen_) {
        codec_->Close();
        decoderOpen_ = false;
    }
    return result;
}

int CAspuMp3Decoder::Pause()
{
    Trace("Pause");
    return 0;
}

int CAspuMp3Decoder::Resume()
{
    Trace("Resume");
    return 0;
}

int CAspuMp3Decoder::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 13001: version_ = IntAt(values, i); break;
        case 13002: layer_ = IntAt(values, i); break;
        case 13004: channels_ = IntAt(values, i); break;
        default: OutputDebugStringA("invalid parameter\n"); break;
        }
    }
    return 0;
}

int CAspuMp3Decoder::PrepareStart()
{
    if (!codec_ || codec_->Start(version_, layer_, channels_) < 0) {
        OutputDebugStringA("Mp3StartDecoder ERROR\n");
        ReportError(kAspuErrorStreamStop, 333);
        ReportError(390, 336);
        return -1;
    }
    return 0;
}

void CAspuMp3Decoder::RunStream()
{
    // Gives ReadMpegFrame the frame length read from a header, or -1 for a header that does not
    // parse.
    auto check = [](const uint8_t* header) {
        MpegFrameHeader f;
        return ParseMpegFrameHeader(header, &f) ? f.frameLength : -1;
    };
    bool ended = false;
    while (Working() && !ended) {
        uint32_t length = 0;
        int frames = 0;
        while (frames < kBatchFrames) {
            // Four bytes are one frame header. When the wait gives up, the frames gathered so far
            // are still decoded if the unit is working.
            if (!WaitForInputData(4))
                break;
            const int got = ReadMpegFrame(Input(), frames_.get() + length, check);
            // The end of input does not discard the batch: if three frames came before it, they
            // are decoded below and then the loop ends.
            if (got == 0) {
                ended = true;
                break;
            }
            if (got < 0) {
                OutputDebugStringA("ReadMp3Frame Error\n");
                OutputDebugStringA("CAspuMp3Decoder ReadMp3Frame Error\n");
                FailStream(680, 800, 687);
                codec_->End();
                return;
            }
            length += static_cast<uint32_t>(got);
            ++frames;
        }
        if (!Working())
            break;
        if (frames > 0) {
            int pcmLength = 0;
            if (codec_->Decode(frames_.get(), static_cast<int>(length), pcm_.get(), static_cast<int>(kPcmBytes), &pcmLength) < 0) {
                OutputDebugStringA("Mp3DecodeFrames Error\n");
                FailStream(706, 810, 712);
                codec_->End();
                return;
            }
            if (!WriteOutput(pcm_.get(), static_cast<uint32_t>(pcmLength)))
                break;
        } else if (ended) {
            OutputDebugStringA("ReadMp3Frame EOF REMAINE 0\n");
        }
    }
    // Only a real end of input is passed on; a stopped stream skips this.
    if (ended) {
        MarkOutputEnd();
        FinishStream();
    }
    codec_->End();
}
