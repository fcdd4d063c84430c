// The wave-in calls and the simulated wave-in device: buffers fill from the analogue source as the layer's
// clock advances, at the open format's rate (44.1 kHz, or every other sample for 22.05 kHz; mono mixes
// both channels).
#include "platform/wave/wave_in.h"
#include "platform/wave/wave_in_device.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/wave/wave_port.h"

namespace platform::wave {
namespace {

// One state for all simulated capture devices. Its lock also guards the fields of each open
// device; callbacks are only posted under it and run later on their own thread, so they may call
// the waveIn functions.
struct InState {
    std::mutex lock;
    SimulatedWaveInOptions options;
    AnalogueSource source;
    std::set<HWAVEIN> open;
    // Set at the first open and never cleared: the clock listener is added once and finds an empty
    // set when no device is open.
    bool listening = false;
};

InState& InputState()
{
    static auto* state = new InState;
    return *state;
}

void Notify(HWAVEIN device, UINT message, WAVEHDR* header) { NotifyWaveIn(device, message, header); }

}  // namespace

void NotifyWaveIn(HWAVEIN device, UINT message, WAVEHDR* header)
{
    if ((device->flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION || !device->callback)
        return;
    auto proc = reinterpret_cast<LPWAVEINPROC>(device->callback);
    const DWORD_PTR instance = device->instance;
    PostCallback([proc, device, message, instance, header] { proc(device, message, instance, DWORD_PTR(header), 0); });
}

namespace {

// Position in the 44.1 kHz source for a clock time, rounded down: 10 ms give 441, 15 ms give 661.
// Working from the absolute time keeps the rounding from adding up.
uint64_t SampleAt(uint64_t ms) { return ms * 441 / 10; }

// Moves recorded samples into the queued buffers up to source sample `until`; under the lock.
void FillLocked(InState& s, HWAVEIN d, uint64_t until)
{
    const bool half = d->format.nSamplesPerSec == 22050;
    const int step = half ? 2 : 1;
    const WORD channels = d->format.nChannels;
    const size_t frameBytes = size_t(channels) * 2;
    std::vector<int16_t> block;
    // nextSample counts source samples whatever the device's rate. It stands still while no buffer
    // is queued, so the next buffer added continues where the last one ended.
    while (d->recording && !d->queue.empty() && d->nextSample + uint64_t(step) <= until) {
        WAVEHDR* h = d->queue.front();
        const size_t room = (h->dwBufferLength - h->dwBytesRecorded) / frameBytes;
        // At 22.05 kHz a frame uses two source samples: 441 new ones give 220 frames, and the odd
        // one waits for the next advance. A 200-byte mono buffer has room for 100 of them, so the
        // loop fills two buffers and puts 20 frames in a third.
        const size_t available = size_t((until - d->nextSample) / uint64_t(step));
        const size_t frames = std::min(room, available);
        block.assign(frames * size_t(step) * 2, 0);
        // Runs under the lock, so a source must not call the waveIn functions that take it.
        // Without a source the zeros stay as silence.
        if (s.source && frames)
            s.source(d->nextSample, frames * size_t(step), block.data());
        auto* out = reinterpret_cast<int16_t*>(h->lpData + h->dwBytesRecorded);
        for (size_t i = 0; i < frames; ++i) {
            const int16_t l = block[i * size_t(step) * 2], r = block[i * size_t(step) * 2 + 1];
            if (channels == 2) {
                out[2 * i] = l;
                out[2 * i + 1] = r;
            } else {
                // Added as int, because two loud samples overflow 16 bits: 30000 and 30000 make
                // 60000, then 30000.
                out[i] = int16_t((int(l) + int(r)) / 2);
            }
        }
        h->dwBytesRecorded += DWORD(frames * frameBytes);
        d->nextSample += uint64_t(frames) * uint64_t(step);
        // Less than one frame of room counts as full, so an odd tail is left unused. The flags
        // change before the message is posted, so the callback finds the header marked done.
        if (h->dwBufferLength - h->dwBytesRecorded < frameBytes) {
            d->queue.pop_front();
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            Notify(d, WIM_DATA, h);
        }
        // Happens only with a buffer too small for one frame, as the loop condition promises at
        // least one available; it has gone back empty.
        if (frames == 0)
            break;
    }
}

void OnInputClockAdvance(uint64_t, uint64_t now)
{
    InState& s = InputState();
    std::lock_guard guard(s.lock);
    for (HWAVEIN d : s.open)
        FillLocked(s, d, SampleAt(now));
}

// Looks the handle up without reading through it, so a closed or unknown one is refused.
bool Valid(InState& s, HWAVEIN d) { return d && s.open.count(d); }

// Hands back the buffers in the order they were added, the untouched ones too, with
// dwBytesRecorded as it stands.
void ReturnAllLocked(HWAVEIN d)
{
    while (!d->queue.empty()) {
        WAVEHDR* h = d->queue.front();
        d->queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Notify(d, WIM_DATA, h);
    }
}

}  // namespace

void UseSimulatedWaveIn(const SimulatedWaveInOptions& options)
{
    UseBackend(Backend::kSimulated);
    std::lock_guard guard(InputState().lock);
    InputState().options = options;
}

void SetSimulatedWaveInSource(AnalogueSource source)
{
    std::lock_guard guard(InputState().lock);
    InputState().source = std::move(source);
}

}  // namespace platform::wave

using platform::wave::InputState;

UINT waveInGetNumDevs()
{
    if (platform::wave::CurrentBackend() != platform::wave::Backend::kSimulated)
        return platform::wave::AlsaWaveInDevices();
    // Takes the lock, so callers must not hold it: waveInGetDevCapsA and waveInOpen ask for the
    // count before they lock.
    std::lock_guard guard(InputState().lock);
    return InputState().options.devices;
}

MMRESULT waveInGetDevCapsA(UINT_PTR device, WAVEINCAPSA* caps, UINT size)
{
    if (!caps || size < sizeof *caps)
        return MMSYSERR_INVALPARAM;
    if (device >= waveInGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    if (platform::wave::CurrentBackend() != platform::wave::Backend::kSimulated) {
        std::strcpy(caps->szPname, "ALSA capture");
        caps->dwFormats = WAVE_FORMAT_4S16 | WAVE_FORMAT_4M16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_2M16;
        caps->wChannels = 2;
        return MMSYSERR_NOERROR;
    }
    std::lock_guard guard(InputState().lock);
    std::strcpy(caps->szPname, "Simulated wave in");
    caps->dwFormats = InputState().options.formats;
    caps->wChannels = InputState().options.channels;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(LPHWAVEIN in, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags)
{
    // FillLocked writes 16-bit samples and steps through the source by one or two, which limits
    // the formats to these.
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 ||
        (format->nChannels != 1 && format->nChannels != 2) ||
        (format->nSamplesPerSec != 44100 && format->nSamplesPerSec != 22050))
        return WAVERR_BADFORMAT;
    if (device != WAVE_MAPPER && device >= waveInGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    if (platform::wave::CurrentBackend() != platform::wave::Backend::kSimulated)
        return platform::wave::AlsaWaveInOpen(in, *format, callback, instance, flags);
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    auto& s = InputState();
    std::lock_guard guard(s.lock);
    // WAVE_MAPPER skipped the range check above, so the case of no device is caught here.
    if (s.options.devices == 0)
        return MMSYSERR_BADDEVICEID;
    if (s.options.failOpen)
        return MMSYSERR_ALLOCATED;
    if (!in)
        return MMSYSERR_INVALPARAM;
    auto* d = new HWAVEIN__;
    d->format = *format;
    d->callback = callback;
    d->instance = instance;
    d->flags = flags;
    s.open.insert(d);
    if (!s.listening) {
        s.listening = true;
        platform::clock::AddListener(&platform::wave::OnInputClockAdvance);
    }
    *in = d;
    // Posted after the handle is stored, as the callback may run at once on its thread.
    platform::wave::Notify(d, WIM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN d)
{
    if (platform::wave::IsAlsaWaveIn(d))
        return platform::wave::AlsaWaveInClose(d);
    auto& s = InputState();
    std::lock_guard guard(s.lock);
    if (!platform::wave::Valid(s, d))
        return MMSYSERR_INVALHANDLE;
    // The owner must first get the buffers back with waveInReset; waveInStop returns at most one.
    if (!d->queue.empty())
        return WAVERR_STILLPLAYING;
    // Posted before the device leaves the set and before its deletion, so it is the last message
    // that names it.
    platform::wave::Notify(d, WIM_CLOSE, nullptr);
    s.open.erase(d);
    // The callback thread may still hold posted calls that name the device: it goes when they have run.
    platform::wave::PostCallback([d] { delete d; });
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN, LPWAVEHDR header, UINT size)
{
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN, LPWAVEHDR header, UINT size)
{
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    // A queued buffer still belongs to the device, which may write into it at the next clock
    // advance.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN d, LPWAVEHDR header, UINT size)
{
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (platform::wave::IsAlsaWaveIn(d))
        return platform::wave::AlsaWaveInAddBuffer(d, header);
    auto& s = InputState();
    std::lock_guard guard(s.lock);
    if (!platform::wave::Valid(s, d))
        return MMSYSERR_INVALHANDLE;
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    d->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN d)
{
    if (platform::wave::IsAlsaWaveIn(d))
        return platform::wave::AlsaWaveInStart(d);
    auto& s = InputState();
    std::lock_guard guard(s.lock);
    if (!platform::wave::Valid(s, d))
        return MMSYSERR_INVALHANDLE;
    // A start while recording changes nothing, so no sample is skipped or repeated. Otherwise
    // recording begins at the present: at 1000 ms that is source sample 44100.
    if (!d->recording) {
        d->recording = true;
        d->nextSample = platform::wave::SampleAt(platform::clock::NowMs());
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN d)
{
    if (platform::wave::IsAlsaWaveIn(d))
        return platform::wave::AlsaWaveInStop(d);
    auto& s = InputState();
    std::lock_guard guard(s.lock);
    if (!platform::wave::Valid(s, d))
        return MMSYSERR_INVALHANDLE;
    d->recording = false;
    // Filling works from the front, so only the first buffer can be partly full. It goes back
    // short; the empty ones stay queued for the next start.
    if (!d->queue.empty() && d->queue.front()->dwBytesRecorded > 0) {
        WAVEHDR* h = d->queue.front();
        d->queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        platform::wave::Notify(d, WIM_DATA, h);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN d)
{
    if (platform::wave::IsAlsaWaveIn(d))
        return platform::wave::AlsaWaveInReset(d);
    auto& s = InputState();
    std::lock_guard guard(s.lock);
    if (!platform::wave::Valid(s, d))
        return MMSYSERR_INVALHANDLE;
    // Unlike waveInStop this empties the queue, so that waveInClose no longer refuses.
    d->recording = false;
    platform::wave::ReturnAllLocked(d);
    return MMSYSERR_NOERROR;
}
