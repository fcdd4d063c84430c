// Wave-in over ALSA: the default capture device, read on a thread of its own into the queued buffers.
#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/wave/wave_in_device.h"
#include "platform/wave/alsa_library.h"
#include "platform/wave/wave_port.h"
#include "platform/wave/alsa_functions.h"

namespace platform::wave {

// The capture state behind one wave-in handle. `lock` guards `running`, `quit` and the handle's
// buffer queue; `changed` wakes the reader when one of them changes.
class AlsaCapture {
public:
    snd_pcm_t* pcm = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    std::thread reader;
    bool running = false;
    bool quit = false;
};

namespace {

// Fills the front buffer while recording; a full buffer goes back to the caller.
void ReadLoop(HWAVEIN d)
{
    AlsaCapture& a = *d->alsa;
    // Two bytes per sample, matching the 16-bit format set at open; a stereo frame is 4 bytes.
    const size_t frameBytes = size_t(d->format.nChannels) * 2;
    for (;;) {
        WAVEHDR* h = nullptr;
        {
            std::unique_lock guard(a.lock);
            a.changed.wait(guard, [&] { return a.quit || (a.running && !d->queue.empty()); });
            if (a.quit)
                return;
            // The buffer stays at the front of the queue while it fills, so Stop and Reset can
            // find it there and return it.
            h = d->queue.front();
        }
        const size_t room = (h->dwBufferLength - h->dwBytesRecorded) / frameBytes;
        // Read without the lock, so a blocking read does not hold up the other calls. At most 4410
        // frames are taken at a time; a partly filled buffer continues on the next turn.
        snd_pcm_sframes_t got = snd_pcm_readi(a.pcm, h->lpData + h->dwBytesRecorded, std::min<size_t>(room, 4410));
        if (got < 0) {
            // Nothing was added to the byte count, so the next read writes to the same place.
            snd_pcm_recover(a.pcm, int(got), 1);
            continue;
        }
        std::lock_guard guard(a.lock);
        h->dwBytesRecorded += DWORD(size_t(got) * frameBytes);
        // Full means less than one frame is left: with 4-byte frames, a 10-byte buffer is done at
        // 8. Stop or Reset may have returned it during the read, hence the check that it is still
        // in front.
        if (h->dwBufferLength - h->dwBytesRecorded < frameBytes && !d->queue.empty() && d->queue.front() == h) {
            d->queue.pop_front();
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            NotifyWaveIn(d, WIM_DATA, h);
        }
    }
}

}  // namespace

UINT AlsaWaveInDevices()
{
    if (!wave::AlsaReady())
        return 0;
    snd_pcm_t* pcm = nullptr;
    // Opened non-blocking so that a busy device fails at once instead of waiting; it then counts
    // as no device.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) != 0)
        return 0;
    snd_pcm_close(pcm);
    return 1;
}

MMRESULT AlsaWaveInOpen(LPHWAVEIN in, const WAVEFORMATEX& format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!wave::AlsaReady())
        return MMSYSERR_NODRIVER;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, 0) != 0)
        return MMSYSERR_NODRIVER;
    // Only the channel count and rate come from `format`. ALSA may resample (the 1), and the
    // latency is 500000 microseconds, half a second.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                           format.nSamplesPerSec, 1, 500000) != 0) {
        snd_pcm_close(pcm);
        return WAVERR_BADFORMAT;
    }
    // Tested before `in`, because a format query needs no handle.
    if (flags & WAVE_FORMAT_QUERY) {
        snd_pcm_close(pcm);
        return MMSYSERR_NOERROR;
    }
    if (!in) {
        snd_pcm_close(pcm);
        return MMSYSERR_INVALPARAM;
    }
    auto* d = new HWAVEIN__;
    d->format = format;
    d->callback = callback;
    d->instance = instance;
    d->flags = flags;
    d->alsa = new AlsaCapture;
    d->alsa->pcm = pcm;
    // Started last, since the reader uses `pcm` and the format straight away. It then sleeps until
    // recording starts and a buffer is queued.
    d->alsa->reader = std::thread(ReadLoop, d);
    *in = d;
    NotifyWaveIn(d, WIM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaWaveInClose(HWAVEIN d)
{
    AlsaCapture* a = d->alsa;
    {
        std::lock_guard guard(a->lock);
        // Buffers still queued refuse the close; AlsaWaveInReset empties the queue first.
        if (!d->queue.empty())
            return WAVERR_STILLPLAYING;
        a->quit = true;
    }
    a->changed.notify_all();
    snd_pcm_drop(a->pcm);
    // Joined with the lock released, as the reader needs it to see `quit`, and before the PCM it
    // uses is closed.
    a->reader.join();
    snd_pcm_close(a->pcm);
    NotifyWaveIn(d, WIM_CLOSE, nullptr);
    delete a;
    d->alsa = nullptr;
    PostCallback([d] { delete d; });
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaWaveInAddBuffer(HWAVEIN d, WAVEHDR* header)
{
    std::lock_guard guard(d->alsa->lock);
    // Starts the count at 0 so that a returned buffer can be queued again. Buffers may be added
    // before recording starts.
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    d->queue.push_back(header);
    d->alsa->changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaWaveInStart(HWAVEIN d)
{
    std::lock_guard guard(d->alsa->lock);
    if (!d->alsa->running) {
        // Stop and Reset drop the stream, which must be prepared again before it can start. A
        // second start while running skips this.
        snd_pcm_prepare(d->alsa->pcm);
        snd_pcm_start(d->alsa->pcm);
        d->alsa->running = true;
    }
    d->alsa->changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaWaveInStop(HWAVEIN d)
{
    std::lock_guard guard(d->alsa->lock);
    d->alsa->running = false;
    snd_pcm_drop(d->alsa->pcm);
    // Only a partly filled front buffer goes back. With three queued and 800 bytes in the first,
    // that one returns with 800 and the other two wait for the next start.
    if (!d->queue.empty() && d->queue.front()->dwBytesRecorded > 0) {
        WAVEHDR* h = d->queue.front();
        d->queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        NotifyWaveIn(d, WIM_DATA, h);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaWaveInReset(HWAVEIN d)
{
    std::lock_guard guard(d->alsa->lock);
    d->alsa->running = false;
    snd_pcm_drop(d->alsa->pcm);
    // Returns every buffer in queue order, untouched ones with a count of 0.
    while (!d->queue.empty()) {
        WAVEHDR* h = d->queue.front();
        d->queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        NotifyWaveIn(d, WIM_DATA, h);
    }
    return MMSYSERR_NOERROR;
}

}  // namespace platform::wave
