// The decoders of own-format tracks: ADTS AAC frames (type 25) and MPEG audio frames (type 31) to 16-bit
// PCM, in batches through the codecs' frame-list decoding. Each owns its decoder (graphs of other kinds
// decode at the same time in the process), keeps it active from Start to the first of the end of its
// input, an error or the worker leaving its stream, and ends it exactly once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "asp_frame_list.h"
#include "stream/engine/aspu_worker.h"

namespace codecs::aac {
class AacDecoder;
}
namespace mp3 {
class Mp3DecoderInterface;
}

class CAspuZovDecoderBase : public CAspuWorkerUnit {
public:
    int Pause() override;
    int Resume() override;

protected:
    CAspuZovDecoderBase(const AspuWorkerDetails& details, uint32_t slots, uint32_t inSlot, uint32_t outSlot);
    void RunStream() override;
    int PrepareStart() override;

    // Reads one frame of the unit's kind into the entry: its length, 0 at the end, -1 for a bad frame.
    virtual int ReadFrame(AspFrameEntry& entry) = 0;
    virtual int StartCodec() = 0;  // 0, or -1 after reporting why
    virtual int Decode(AspFrameList* in, AspFrameList* out) = 0;
    virtual void EndCodec() = 0;
    virtual void ReportBadFrame() = 0;
    virtual void ReportDecodeError() = 0;
    void Deactivate();

    std::atomic<bool> active_{false};
    std::atomic<bool> drained_{false};
    AspFrameListBuffer in_;
    AspFrameListBuffer out_;
    uint32_t slots_;
};

class CAspuZovDecoder : public CAspuZovDecoderBase {
public:
    CAspuZovDecoder();
    ~CAspuZovDecoder() override;
    int Open() override;
    // 26000 rate, 26001 bits, 26002 channels.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuZovDecoder; }
    const char* ClassName() const override { return "CAspuZovDecoder"; }

protected:
    // The reports of a lost sync word and of a failed decode: detail of the 1000 report, code, detail.
    struct StreamErrors {
        int badFrame1000, badFrameCode, badFrame;
        int decode1000, decodeCode, decode;
    };
    CAspuZovDecoder(const AspuWorkerDetails& details, int firstParam, const StreamErrors& errors);

    int ReadFrame(AspFrameEntry& entry) override;
    int StartCodec() override;
    int Decode(AspFrameList* in, AspFrameList* out) override;
    void EndCodec() override;
    void ReportBadFrame() override { FailStream(errors_.badFrame1000, errors_.badFrameCode, errors_.badFrame); }
    void ReportDecodeError() override { FailStream(errors_.decode1000, errors_.decodeCode, errors_.decode); }

private:
    const int firstParam_;  // the rate's id; bits and channels follow
    const StreamErrors errors_;
    int rate_ = 44100;
    int bits_ = 16;
    int channels_ = 2;
    std::unique_ptr<codecs::aac::AacDecoder> codec_;  // made at the first start
};

// The card family's ADTS decoder (in no graph template): the own-format AAC decoder under its own type,
// parameter ids and error details.
class CAspuSdDecoder : public CAspuZovDecoder {
public:
    CAspuSdDecoder();
    // 24000 rate, 24001 bits, 24002 channels.
    int Type() const override { return kAspuSdDecoder; }
    const char* ClassName() const override { return "CAspuSdDecoder"; }
};

class CAspuZovMp3Decoder : public CAspuZovDecoderBase {
public:
    CAspuZovMp3Decoder();
    ~CAspuZovMp3Decoder() override;
    // 31002 channels, 31007 version, 31008 layer.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuZovMp3Decoder; }
    const char* ClassName() const override { return "CAspuZovMp3Decoder"; }

protected:
    int ReadFrame(AspFrameEntry& entry) override;
    int StartCodec() override;
    int Decode(AspFrameList* in, AspFrameList* out) override;
    void EndCodec() override;
    void ReportBadFrame() override { FailStream(979, 800, 987); }
    void ReportDecodeError() override { FailStream(1011, 820, 1017); }

private:
    int channels_ = 2;
    int version_ = 1;
    int layer_ = 3;
    std::unique_ptr<mp3::Mp3DecoderInterface> codec_;  // made at the first start
};
