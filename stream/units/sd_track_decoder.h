// The source of the card play graph: plays one track of a memory card through the card plug-in's track
// reader. The reader's thread decodes the frames and offers the PCM to this unit's frame callback, which
// copies what fits into the output ring; what does not fit is offered again later. No thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "asp_frame_list.h"
#include "card_device.h"
#include "stream/engine/aspu.h"

namespace codecs::aac {
class AacDecoder;
}
namespace mp3 {
class Mp3DecoderInterface;
}

// The decoder record handed to the track reader: the unit's own decoder of the track's coding and its
// list-decode entry.
struct CardTrackDecoder {
    int (*decodeList)(void* codec, const AspFrameList* in, AspFrameList* out);
    void* codec;
};

class CAspuSdTrackDecoder : public CAspu {
public:
    CAspuSdTrackDecoder();
    ~CAspuSdTrackDecoder() override;
    int Open() override;
    int Close() override;
    int Start() override;
    int End() override;
    int Pause() override;
    int Resume() override;
    // 23000 the track (value), 23001 start ms, 23002 the track reader table (value), 23004 the catalog
    // table (value), 23005 bits, 23006 channels, 23007 rate.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuSdTrackDecoder; }
    const char* ClassName() const override { return "CAspuSdTrackDecoder"; }

    int State() const { return state_.load(); }
    static void CardFrameCallback(int32_t percent, uintptr_t user, const uint8_t* data, uint32_t length, uint32_t kind,
                                  uint32_t* consumed);

private:
    void EndDecoder();

    std::atomic<int> state_{kAspuClosed};
    PD_Handle track_ = nullptr;
    uint32_t startMs_ = 0;
    const TrackReaderControlInterface* reader_ = nullptr;
    const CatalogControlInterface* catalog_ = nullptr;
    int bits_ = 16;
    int channels_ = 2;
    int rate_ = 44100;
    PD_TrackInfo info_{};
    // Its own decoders, made at the first open of a track of their coding: a graph of another kind may
    // decode at the same time.
    std::unique_ptr<codecs::aac::AacDecoder> aac_;
    std::unique_ptr<mp3::Mp3DecoderInterface> mp3_;
    CardTrackDecoder decoder_{};
    PD_TrackReader* handle_ = nullptr;
    bool decoderStarted_ = false;
    // The reader ended itself after an error: it must not be driven again (a stop from its own thread,
    // where the error arrives, would wait for itself), only closed.
    std::atomic<bool> readerGone_{false};
};
