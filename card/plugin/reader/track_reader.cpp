// The track reader: one card track at a time is read from its audio object files on a thread of its
// own, cut into ADTS or MPEG audio frames, decoded eight frames at a time and handed to the host's frame
// callback as 16-bit PCM.
#include "card/plugin/reader/track_reader.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "asp_frame_list.h"
#include "big_endian.h"
#include "card/plugin/device/device_table.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/transfer/frame_parsers.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "codecs/mp3/mp3_dec_if.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

namespace {

constexpr uint32_t kBatchFrames = 8;
constexpr DWORD kOfferAgainMs = 300;

// Where a part's units lie, copied at open so that playing needs no management information.
struct Part {
    uint16_t number = 0;
    uint32_t offset = 0, size = 0;
    std::vector<uint16_t> units;
};

} // namespace

struct PD_TrackReader {
    sdaudio::SdTrackHandle* track = nullptr;
    std::atomic<uint32_t> startMs{0};
    std::atomic<bool> seekPending{true};
    PD_FrameCallback callback = nullptr;
    uintptr_t user = 0, reserved1 = 0, reserved2 = 0;
    uint32_t openResult = 0;
    HANDLE ready = nullptr, go = nullptr, parked = nullptr, wake = nullptr;
    HANDLE thread = nullptr;
    std::atomic<bool> run{false};
    std::atomic<bool> alive{true};
    std::atomic<bool> failed{false};
    // Suspend took the thread's suspension and nothing has undone it yet. Kept apart from the state
    // word, which the thread itself moves on when its stream ends.
    std::atomic<bool> suspensionHeld{false};
    int slot = -1;
    unsigned drive = 0;
    uint32_t trackTime = 0;
    uint8_t codingKind = 0, codingParameter = 0, channels = 2;
    uint32_t samplingFrequency = 0;
    uint16_t unitMs = 2000;
    std::vector<Part> parts;
};

namespace cardplug {

namespace {

std::atomic<uint32_t>& State() { return TrackReaderStateWord(); }

// The record of the open track; kept after a failure of its thread until the host closes it.
PD_TrackReader* g_current = nullptr;

// Undoes the suspension Suspend took, whatever the state word says by now: a stream that ended as it
// was suspended has left the word at its end, and its thread would otherwise stay parked for good.
void ReleaseSuspension(PD_TrackReader* r)
{
    if (r->suspensionHeld.exchange(false))
        ResumeThread(r->thread);
}

void CloseEvents(PD_TrackReader* r)
{
    for (HANDLE* h : {&r->ready, &r->go, &r->parked, &r->wake}) {
        if (*h != nullptr)
            CloseHandle(*h);
        *h = nullptr;
    }
}

void FreeRecord(PD_TrackReader* r)
{
    if (r == nullptr)
        return;
    if (r->thread != nullptr) {
        WaitForSingleObject(r->thread, INFINITE);
        CloseHandle(r->thread);
    }
    CloseEvents(r);
    if (g_current == r)
        g_current = nullptr;
    delete r;
}

// The part and byte offset at which time `ms` begins.
bool MapTime(const PD_TrackReader& r, uint32_t ms, unsigned* part, uint32_t* offset)
{
    uint64_t start = 0;
    for (const Part& p : r.parts) {
        const uint64_t span = uint64_t(p.units.size()) * r.unitMs;
        if (ms >= start + span) {
            start += span;
            continue;
        }
        const uint64_t q = (ms - start) / r.unitMs;
        uint64_t bytes = p.offset;
        for (uint64_t k = 0; k < q; ++k)
            bytes += p.units[k];
        if (bytes > uint64_t(p.offset) + p.size)
            return false;
        *part = p.number;
        *offset = uint32_t(bytes);
        return true;
    }
    return false;
}

class Decoder {
public:
    explicit Decoder(const PD_TrackReader& r) : aac_(r.codingKind == 0) {}
    ~Decoder()
    {
        if (!started_)
            return;
        if (aac_) {
            AacDecoderEnd();
        } else {
            Mp3DecIfEnd();
            Mp3DecIfClose();
        }
    }
    bool Start(const PD_TrackReader& r)
    {
        if (aac_) {
            AacLibInit();
            started_ = AacDecoderInit(r.samplingFrequency, 16, r.channels) == 1;
        } else {
            started_ = Mp3DecIfOpen() == 1 && Mp3DecIfStartAuto(r.channels) >= 0;
        }
        return started_;
    }
    bool Decode(const AspFrameList* in, AspFrameList* out)
    {
        return (aac_ ? AacDecodeFrames(in, out) : Mp3DecIfDecodeList(in, out)) == kAspFrameListDone;
    }

private:
    bool aac_;
    bool started_ = false;
};

struct ListDeleter {
    void operator()(AspFrameList* l) const { std::free(l); }
};
using ListPtr = std::unique_ptr<AspFrameList, ListDeleter>;

ListPtr MakeList()
{
    return ListPtr(static_cast<AspFrameList*>(std::calloc(1, AspFrameListBuffer::SizeFor(kBatchFrames))));
}

void Report(PD_TrackReader* r, int32_t percent, const uint8_t* data, uint32_t length, uint32_t kind,
            uint32_t* consumed)
{
    uint32_t ignored = 0;
    if (r->callback != nullptr)
        r->callback(percent, r->user, data, length, kind, consumed != nullptr ? consumed : &ignored);
}

// A reader thread that met an error ends: the host hears kind 6, the state becomes idle, and the record
// stays until the host closes it (the thread never frees what the host may still be using).
void EndWithError(PD_TrackReader* r, uint32_t code)
{
    r->openResult = code;
    r->failed = true;
    Report(r, 100, nullptr, 0, kFrameFailed, nullptr);
    r->run = false;
    SetEvent(r->parked);
    SetEvent(r->ready);
    State() = kReaderIdle;
}

DWORD WINAPI ReaderThread(void* self)
{
    PD_TrackReader* r = static_cast<PD_TrackReader*>(self);
    const bool aac = r->codingKind == 0;
    const uint32_t headerLength = aac ? kAdtsHeaderLength : kMpegHeaderLength;
    // One frame's PCM at most; a frame may not be longer than that slice either, so that no length
    // read from the card can overrun the frame buffer.
    const uint32_t slice = uint32_t(r->channels) * 1152u * 2u;
    std::vector<uint8_t> frames, pcm;
    ListPtr in = MakeList(), out = MakeList();
    std::unique_ptr<sdaudio::AudioObjectReader> stream;
    Decoder decoder(*r);
    uint32_t rc = 0;
    try {
        frames.assign(size_t(slice) * kBatchFrames, 0);
        pcm.assign(size_t(slice) * kBatchFrames, 0);
    } catch (const std::bad_alloc&) {
        rc = kPdOutOfMemory;
    }
    if (rc == 0 && (!in || !out))
        rc = kPdOutOfMemory;
    if (rc == 0) {
        std::vector<uint16_t> numbers;
        std::vector<uint32_t> offsets, sizes;
        for (const Part& p : r->parts) {
            numbers.push_back(p.number);
            offsets.push_back(p.offset);
            sizes.push_back(p.size);
        }
        if (numbers.empty() || sdaudio::AudioObjectReader::Open(r->drive, unsigned(numbers.size()), numbers.data(),
                                                                offsets.data(), sizes.data(), &stream) != 0)
            rc = kPdNotPrepared;
    }
    if (rc == 0 && !decoder.Start(*r))
        rc = kPdNotPrepared;
    if (rc != 0) {
        r->openResult = rc;
        Report(r, 100, nullptr, 0, kFrameFailed, nullptr);
        SetEvent(r->ready);
        return 0;
    }
    r->seekPending = true;
    while (r->alive) {
        SetEvent(r->ready);
        WaitForSingleObject(r->go, INFINITE);
        ResetEvent(r->go);
        if (!r->alive)
            break;
        bool ended = false;
        while (r->run && !ended) {
            if (r->seekPending) {
                unsigned part = 0;
                uint32_t offset = 0;
                if (!MapTime(*r, r->startMs, &part, &offset) || stream->Seek(part, offset) != 0)
                    return EndWithError(r, kPdNotPrepared), 0;
                r->seekPending = false;
            }
            in->capacity = out->capacity = kBatchFrames;
            in->count = out->count = 0;
            int32_t percent = -1;
            for (uint32_t f = 0; f < kBatchFrames; ++f) {
                uint8_t* frame = frames.data() + size_t(f) * slice;
                uint32_t got = 0;
                unsigned partIndex = 0, at = 0;
                if (stream->Read(headerLength, frame, &got, &partIndex, &at) != 0)
                    return EndWithError(r, kPdNoCard), 0;
                if (got < headerLength) {
                    ended = true;
                    break;
                }
                if (percent < 0)
                    percent = int32_t(at);
                uint32_t version = 0;
                const uint32_t length = aac ? AdtsFrameLength(frame) : MpegFrameLength(frame, &version);
                if (length == 0 || length > slice)
                    return EndWithError(r, 4), 0;
                if (stream->Read(length - headerLength, frame + headerLength, &got, &partIndex, &at) != 0 ||
                    got < length - headerLength)
                    return EndWithError(r, kPdNoCard), 0;
                in->entries[f] = AspFrameEntry{frame, slice, length, kAspFrameWholeFrame};
                out->entries[f] = AspFrameEntry{pcm.data() + size_t(f) * slice, slice, 0, 0};
                in->count = out->count = f + 1;
            }
            if (in->count > 0) {
                const uint32_t count = in->count;
                if (!decoder.Decode(in.get(), out.get()))
                    return EndWithError(r, kPdNotPrepared), 0;
                // The decoded blocks follow one another in the PCM buffer.
                uint32_t length = 0;
                for (uint32_t f = 0; f < count; ++f) {
                    std::memmove(pcm.data() + length, out->entries[f].data, out->entries[f].length);
                    length += out->entries[f].length;
                }
                uint32_t offered = 0;
                while (offered < length) {
                    uint32_t consumed = 0;
                    Report(r, percent, pcm.data() + offered, length - offered, kFramePcm, &consumed);
                    offered += std::min(consumed, length - offered);
                    if (offered >= length || !r->run)
                        break;
                    // The rest is offered again, from the buffer's start, a little later.
                    std::memmove(pcm.data(), pcm.data() + offered, length - offered);
                    length -= offered;
                    offered = 0;
                    ResetEvent(r->wake);
                    WaitForSingleObject(r->wake, kOfferAgainMs);
                }
            }
            if (ended) {
                Report(r, 100, nullptr, 0, kFrameEnd, nullptr);
                r->run = false;
            }
        }
        State() = kReaderStopped;
        // A suspension asked during the stream takes effect here, between the state and the signal: a play
        // that finds the reader stopped must still wait for this signal before it takes it back.
        platform::kernel::WaitPoint();
        SetEvent(r->parked);
    }
    return 0;
}

uint32_t OpenCardTrack(PD_Handle handle, PD_FrameCallback callback, uintptr_t user, uintptr_t r1, uintptr_t r2,
                       PD_TrackReader** out)
{
    TableLock lock;
    if (State() != kReaderIdle)
        return kPdBusy;
    if (g_current != nullptr && g_current->failed)
        FreeRecord(g_current);
    auto r = std::unique_ptr<PD_TrackReader>(new (std::nothrow) PD_TrackReader);
    if (!r)
        return kPdOutOfMemory;
    sdaudio::SdTrackHandle* track = nullptr;
    const int slotIndex = SlotOfTrack(handle, &track);
    if (slotIndex < 0)
        return kPdBadDevice;
    DeviceSlot& slot = Devices().slots[slotIndex];
    if (slot.info.drive == 0)
        return kPdNoCard;
    sdaudio::CSdAudioInfo* info = slot.sdInfo;
    sdaudio::SdTrack* object = sdaudio::TrackOf(info, track);
    if (slot.damaged || info == nullptr || object == nullptr || !HasPlaylistManager(slot.info.drive) ||
        !sdaudio::CodingConsistent(info->plm.data(), info->tkm.data(), object->indexPosition))
        return kPdNotPrepared;
    sdaudio::TrackCodingInfo coding;
    std::vector<uint16_t> numbers;
    std::vector<uint32_t> offsets, sizes;
    if (sdaudio::GetTrackCodingInfo(info, track, &coding) != 0 ||
        sdaudio::TrackPartExtents(info, track, &numbers, &offsets, &sizes) != 0 || coding.channels == 0)
        return kPdNotPrepared;
    r->track = track;
    r->slot = slotIndex;
    r->drive = slot.info.drive;
    r->trackTime = coding.timeMs;
    r->codingKind = coding.codingType;
    r->codingParameter = coding.codingParameter;
    r->samplingFrequency = coding.samplingFrequency;
    r->channels = coding.channels;
    r->unitMs = be::Load16(object->entry + sdaudio::tkm::kUnitDuration);
    if (r->unitMs == 0)
        return kPdNotPrepared;
    for (size_t i = 0; i < numbers.size(); ++i) {
        Part p;
        p.number = numbers[i];
        p.offset = offsets[i];
        p.size = sizes[i];
        const uint8_t* e = sdaudio::TrackEntry(info->tkm.data(), numbers[i]);
        const uint32_t units =
            std::min<uint32_t>(be::Load32(e + sdaudio::tkm::kUnitCount), uint32_t(sdaudio::kMaxUnitsPerPart));
        for (uint32_t u = 0; u < units; ++u)
            p.units.push_back(be::Load16(e + sdaudio::tkm::kTimeMap + 2 * u));
        r->parts.push_back(std::move(p));
    }
    r->callback = callback;
    r->user = user;
    r->reserved1 = r1;
    r->reserved2 = r2;
    r->alive = true;
    r->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    r->go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    r->parked = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // set while the thread is between streams
    r->wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!r->ready || !r->go || !r->parked || !r->wake) {
        CloseEvents(r.get());
        return kPdOutOfMemory;
    }
    r->thread = CreateThread(nullptr, 0, ReaderThread, r.get(), 0, nullptr);
    if (r->thread == nullptr) {
        CloseEvents(r.get());
        return kPdOutOfMemory;
    }
    WaitForSingleObject(r->ready, INFINITE);
    ResetEvent(r->ready);
    if (r->openResult != 0) {
        const uint32_t result = r->openResult;
        FreeRecord(r.release());
        return result;
    }
    g_current = r.get();
    *out = r.release();
    State() = kReaderOpened;
    return 0;
}

uint32_t PlayCardTrackFrom(uint32_t startMs, PD_TrackReader* r)
{
    TableLock lock;
    const uint32_t state = State();
    if (state != kReaderOpened && state != kReaderStopped)
        return kPdBusy;
    if (r == nullptr)
        return kPdBadDevice;
    if (startMs >= r->trackTime)
        return kPdStartBeyondTrack;
    r->startMs = startMs;
    r->seekPending = true;
    r->run = true;
    ReleaseSuspension(r);
    // The thread says stopped just before it signals that it left its last stream: taking back a signal
    // that is still to come would leave it set through the next stream, and the next stop would return
    // while the thread still delivers.
    WaitForSingleObject(r->parked, INFINITE);
    ResetEvent(r->parked);
    // Running from here on, not from whenever the thread wakes: a stop or pause asked in between must
    // find the reader running, or it would be refused (or answered as done) and the thread play on.
    State() = kReaderRunning;
    SetEvent(r->go);
    return 0;
}

uint32_t StopCardTrack(PD_TrackReader* r)
{
    const uint32_t state = State();
    if (state == kReaderStopped) {
        if (r != nullptr && r == g_current)
            ReleaseSuspension(r);
        return 0;
    }
    if (r == nullptr)
        return kPdBadDevice;
    if (state == kReaderIdle || state == kReaderOpened)
        return kPdBusy;
    ReleaseSuspension(r);
    r->run = false;
    SetEvent(r->wake);
    WaitForSingleObject(r->parked, INFINITE);  // left set: the thread is between streams until the next play
    // A thread that ended after an error made the reader idle; the stop must not make it look stopped.
    if (r->failed) {
        State() = kReaderIdle;
        return kPdBusy;
    }
    State() = kReaderStopped;
    return 0;
}

uint32_t SuspendCardTrack(PD_TrackReader* r)
{
    if (State() != kReaderRunning)
        return kPdBusy;
    if (r == nullptr)
        return kPdBadDevice;
    // The thread may end after an error meanwhile (and make the reader idle): only a running reader
    // becomes suspended.
    uint32_t running = kReaderRunning;
    if (!State().compare_exchange_strong(running, kReaderSuspended))
        return kPdBusy;
    if (!r->suspensionHeld.exchange(true))
        SuspendThread(r->thread);
    return 0;
}

uint32_t ResumeCardTrack(PD_TrackReader* r)
{
    if (State() != kReaderSuspended) {
        if (r != nullptr && r == g_current)
            ReleaseSuspension(r);
        return kPdBusy;
    }
    if (r == nullptr)
        return kPdBadDevice;
    uint32_t suspended = kReaderSuspended;
    const bool resumed = State().compare_exchange_strong(suspended, kReaderRunning);
    ReleaseSuspension(r);
    return resumed ? 0u : uint32_t(kPdBusy);
}

uint32_t CloseCardTrack(PD_TrackReader* r)
{
    // A reader that ended after an error is idle but still held: closing it frees it.
    if (r != nullptr && r == g_current && r->failed) {
        ReleaseSuspension(r); // a suspension taken as it failed would keep it from ending
        FreeRecord(r);
        State() = kReaderIdle;
        return 0;
    }
    if (State() == kReaderIdle)
        return kPdBusy;
    if (r == nullptr)
        return kPdBadDevice;
    ReleaseSuspension(r);
    r->run = false;
    r->alive = false;
    SetEvent(r->parked);
    SetEvent(r->wake);
    SetEvent(r->go);
    FreeRecord(r);
    State() = kReaderIdle;
    return 0;
}

} // namespace

const TrackReaderControlInterface& TrackReaderControl()
{
    static const TrackReaderControlInterface table = {OpenCardTrack,    CloseCardTrack,   PlayCardTrackFrom,
                                                      StopCardTrack,    SuspendCardTrack, ResumeCardTrack};
    return table;
}

} // namespace cardplug
