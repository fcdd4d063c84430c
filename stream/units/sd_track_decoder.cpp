/*
 * Plays a memory card track by lending a decoder to the track reader and copying the PCM that
 * comes back into the output ring. Open chooses the decoder from the catalog's coding kind and
 * opens the reader, Start initializes that decoder and sets the reader going, and
 * CardFrameCallback then receives the PCM. The control calls and the callback meet in two atomics:
 * state_, which decides whether PCM is taken, and readerGone_, which keeps End, Pause and Resume
 * away from a reader that has failed. Start needs the stopped state, which both Open and End leave
 * behind, so a track can be started again without a new Open.
 */
#include "stream/units/sd_track_decoder.h"

#include <algorithm>
#include <new>

#include "codecs/aac/decoder/aac_decoder.h"
#include "codecs/mp3/mp3_decoder_interface.h"
#include "stream/engine/asp_buffer.h"

namespace {

// The cast is unchecked, so this entry must be paired with an AacDecoder; Open sets the entry and
// the codec together.
int DecodeAacList(void* codec, const AspFrameList* in, AspFrameList* out)
{
    return static_cast<codecs::aac::AacDecoder*>(codec)->DecodeFrames(in, out);
}

int DecodeMp3List(void* codec, const AspFrameList* in, AspFrameList* out)
{
    return static_cast<mp3::Mp3DecoderInterface*>(codec)->DecodeList(in, out);
}

}  // namespace

CAspuSdTrackDecoder::CAspuSdTrackDecoder() = default;
CAspuSdTrackDecoder::~CAspuSdTrackDecoder() = default;

int CAspuSdTrackDecoder::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 23000: track_ = static_cast<PD_Handle>(values[i]); break;
        case 23001: startMs_ = static_cast<uint32_t>(IntAt(values, i)); break;
        case 23002: reader_ = static_cast<const TrackReaderControlInterface*>(values[i]); break;
        case 23004: catalog_ = static_cast<const CatalogControlInterface*>(values[i]); break;
        case 23005: bits_ = IntAt(values, i); break;
        case 23006: channels_ = IntAt(values, i); break;
        case 23007: rate_ = IntAt(values, i); break;
        default: break;
        }
    }
    return 0;
}

void CAspuSdTrackDecoder::CardFrameCallback(int32_t percent, uintptr_t user, const uint8_t* data, uint32_t length,
                                            uint32_t kind, uint32_t* consumed)
{
    auto* self = reinterpret_cast<CAspuSdTrackDecoder*>(user);
    // Zeroed before any early return, so a full ring or a unit that is not running counts as
    // nothing taken.
    if (consumed)
        *consumed = 0;
    if (!self)
        return;
    CAspBuffer* out = self->Output();
    // readerGone_ is set before the error is reported, so an End made in answer to the report does
    // not try to stop the reader from its own thread.
    if (kind == kFrameFailed) {
        self->readerGone_.store(true);
        self->ReportError(190, 0);
        if (out)
            out->MarkEnd();
        return;
    }
    if (out && data && length > 0 && self->state_.load() == kAspuRunning) {
        int free = 0;
        out->GetFreeSize(&free);
        // A negative free size is raised to 0 before the cast, which would otherwise make it huge.
        // With 4096 bytes offered and 1000 free, n is 1000.
        const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(std::max(free, 0)));
        int written = 0;
        if (n > 0)
            out->Write(n, &written, data);
        if (consumed)
            *consumed = static_cast<uint32_t>(std::max(written, 0));
    }
    // Only the low byte of percent is compared, so 0x164 also counts as 100.
    if ((percent & 0xFF) == 100 && kind == kFrameEnd) {
        self->ReportStatus(kAspuStatusDrained, nullptr);
        if (out)
            out->MarkEnd();
    }
}

int CAspuSdTrackDecoder::Open()
{
    Trace("Open");
    int s = state_.load();
    if (s == kAspuRunning || s == kAspuStopped || s == kAspuPaused) {
        state_.store(kAspuClosed);
        return -1;
    }
    state_.store(kAspuStopped);
    if (Output())
        Output()->Reset();
    // Cleared first, so without a catalog the zeros choose AAC here and make Start fall back to
    // rate_ and channels_.
    info_ = PD_TrackInfo{};
    if (catalog_ && catalog_->GetTrackInfo)
        catalog_->GetTrackInfo(track_, &info_);  // the unit goes on whatever it answers
    if (info_.codingKind == 0) {
        if (!aac_)
            aac_.reset(new (std::nothrow) codecs::aac::AacDecoder);
        decoder_ = CardTrackDecoder{&DecodeAacList, aac_.get()};
    } else {
        if (!mp3_)
            mp3_.reset(new (std::nothrow) mp3::Mp3DecoderInterface);
        decoder_ = CardTrackDecoder{&DecodeMp3List, mp3_.get()};
    }
    handle_ = nullptr;
    readerGone_.store(false);
    // The codec is null if its allocation failed, and the test order then keeps the reader from
    // being called. The reader is given the address of the member decoder_, not of a local copy.
    if (!decoder_.codec || !reader_ || reader_->OpenCardTrack(track_, &CAspuSdTrackDecoder::CardFrameCallback, reinterpret_cast<uintptr_t>(this),
                                           reinterpret_cast<uintptr_t>(&decoder_), 0, &handle_) != 0) {
        state_.store(kAspuClosed);
        ReportError(190, 133);
        return -1;
    }
    return 0;
}

int CAspuSdTrackDecoder::Start()
{
    Trace("Start");
    if (state_.load() != kAspuStopped)
        return -1;
    if (Output())
        Output()->Reset();
    // The decoder takes the track's own format where the card says it, not a fixed 44.1 kHz stereo.
    const uint32_t rate = info_.samplingFrequency ? info_.samplingFrequency : static_cast<uint32_t>(rate_);
    const uint32_t channels = info_.channels ? info_.channels : static_cast<uint32_t>(channels_);
    if (info_.codingKind == 0) {
        aac_->Init(rate, static_cast<uint32_t>(bits_), channels);
    } else {
        mp3_->Open();
        mp3_->StartAuto(static_cast<int>(channels));
    }
    decoderStarted_ = true;
    // Set before the reader starts, because the callback takes PCM only in the running state and
    // may be called before PlayCardTrackFrom returns.
    state_.store(kAspuRunning);
    if (reader_->PlayCardTrackFrom(startMs_, handle_) != 0) {
        state_.store(kAspuStopped);
        EndDecoder();
        ReportError(190, 231);
        return -1;
    }
    return 0;
}

// The flag makes a second call harmless. The branch must match the one Start took, so info_ may
// not change while the decoder is started.
void CAspuSdTrackDecoder::EndDecoder()
{
    if (!decoderStarted_)
        return;
    decoderStarted_ = false;
    if (info_.codingKind == 0) {
        aac_->End();
    } else {
        mp3_->End();
        mp3_->Close();
    }
}

int CAspuSdTrackDecoder::End()
{
    Trace("End");
    int s = state_.load();
    if (s == kAspuStopped)
        return 0;
    if (s == kAspuClosed)
        return -1;
    if (!readerGone_.load()) {
        // state_ is still paused here, so PCM offered between the resume and the stop is not
        // taken.
        if (s == kAspuPaused)
            reader_->ResumeCardTrack(handle_);
        reader_->StopCardTrack(handle_);  // returns once the reader has parked: no callback after this
    }
    // The decoder is ended only after the stop, since the reader decodes through it until then.
    state_.store(kAspuStopped);
    EndDecoder();
    return 0;
}

int CAspuSdTrackDecoder::Pause()
{
    Trace("Pause");
    // A failed exchange puts the real state into expected: a stopped unit answers 0, a closed or
    // already paused one -1.
    int expected = kAspuRunning;
    if (state_.compare_exchange_strong(expected, kAspuPaused)) {
        if (!readerGone_.load())
            reader_->SuspendCardTrack(handle_);
        return 0;
    }
    return expected == kAspuStopped ? 0 : -1;
}

int CAspuSdTrackDecoder::Resume()
{
    Trace("Resume");
    int expected = kAspuPaused;
    // The state changes before the reader goes on, so the first PCM it offers is accepted.
    if (state_.compare_exchange_strong(expected, kAspuRunning)) {
        if (!readerGone_.load())
            reader_->ResumeCardTrack(handle_);
        return 0;
    }
    return expected == kAspuStopped ? 0 : -1;
}

int CAspuSdTrackDecoder::Close()
{
    Trace("Close");
    const int s = state_.exchange(kAspuClosed);
    if (s == kAspuClosed)
        return 0;
    if (s == kAspuRunning || s == kAspuPaused)
        EndDecoder();
    // A reader that ended itself after an error is still held, and its thread may still be on its way
    // out of the failure call into this unit: closing it frees it and waits for that thread.
    if (reader_ && handle_)
        reader_->CloseCardTrack(handle_);
    handle_ = nullptr;
    if (Output())
        Output()->MarkEnd();
    return 0;
}
