// The ALSA back end: the "default" PCM in blocking mode, written by a thread of its own in period-sized
// pieces so that a pause or a reset takes effect within one period. Every ALSA call on the PCM happens
// on that thread.
#include <alsa/asoundlib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/debug/debug.h"
#include "platform/wave/alsa_library.h"
#include "platform/wave/wave_port.h"
#include "platform/wave/alsa_functions.h"

namespace platform::wave {
namespace {

constexpr unsigned kLatencyUs = 200000;

// Callers only queue headers or hand over one command at a time; the writer thread does the
// streaming calls. The PCM itself is opened and closed on the caller's thread, while no writer
// runs.
class AlsaPort : public WaveOutPort {
public:
    ~AlsaPort() override { Close(); }

    MMRESULT Open(const WAVEFORMATEX& format, DoneHandler done) override
    {
        if (!wave::AlsaReady())
            return MMSYSERR_NODRIVER;
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
            return MMSYSERR_ALLOCATED;
        const snd_pcm_format_t sampleFormat = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if (snd_pcm_set_params(pcm_, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                               format.nSamplesPerSec, 1, kLatencyUs) < 0) {
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
            return WAVERR_BADFORMAT;
        }
        format_ = format;
        done_ = std::move(done);
        stop_ = false;
        // Started last, because Run reads pcm_, format_, done_ and stop_ as soon as it begins.
        writer_ = std::thread([this] { Run(); });
        return MMSYSERR_NOERROR;
    }

    void Close() override
    {
        {
            // Set under the lock, so the writer cannot test it, miss the wake-up and sleep on. The
            // join follows outside the lock, which the writer needs to leave its loop.
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
            wake_.notify_all();
        }
        // The writer uses pcm_ without the lock, so it must end before the PCM is closed.
        if (writer_.joinable())
            writer_.join();
        if (pcm_) {
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
    }

    MMRESULT Write(WAVEHDR* header) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(header);
        wake_.notify_all();
        return MMSYSERR_NOERROR;
    }

    void Pause() override { Command(kPause); }
    void Restart() override { Command(kRestart); }

    void Reset() override
    {
        Command(kReset);
        // Headers go back under the lock: once a reset has answered none is still queued, and a close on
        // another thread cannot free the device while one is being handed back.
        std::lock_guard<std::mutex> guard(lock_);
        for (WAVEHDR* header : queue_)
            done_(header);
        queue_.clear();
        headOffset_ = 0;
        written_ = 0;
    }

    uint64_t PlayedBytes() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Played is written less what ALSA still buffers: 35280 bytes at 4 a frame are 8820
        // frames, less a delay of 8000 leaves 820, or 3280 bytes. A larger delay gives 0 instead
        // of wrapping round.
        const uint64_t queuedFrames = static_cast<uint64_t>(delayFrames_ > 0 ? delayFrames_ : 0);
        const uint64_t writtenFrames = written_ / format_.nBlockAlign;
        return (writtenFrames > queuedFrames ? writtenFrames - queuedFrames : 0) * format_.nBlockAlign;
    }

private:
    enum CommandKind { kNone, kPause, kRestart, kReset };

    // Hands a command to the writer and waits until it has been carried out.
    void Command(CommandKind kind)
    {
        std::unique_lock<std::mutex> guard(lock_);
        // Without a writer nobody would clear command_, and the wait below would not end.
        if (!writer_.joinable())
            return;
        command_ = kind;
        wake_.notify_all();
        done_cv_.wait(guard, [&] { return command_ == kNone; });
    }

    // Enters and leaves with the lock held but lets it go around the ALSA calls. command_ is
    // cleared last, so the caller waits until paused_ is right too.
    void RunCommand(std::unique_lock<std::mutex>& guard)
    {
        const CommandKind kind = command_;
        guard.unlock();
        switch (kind) {
        case kPause:
            if (snd_pcm_pause(pcm_, 1) < 0)
                snd_pcm_drop(pcm_);
            break;
        case kRestart:
            // The PAUSED state shows that the pause itself worked; after a drop the stream must be
            // prepared before it takes data again.
            if (snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED)
                snd_pcm_pause(pcm_, 0);
            else
                snd_pcm_prepare(pcm_);
            break;
        case kReset:
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
            break;
        case kNone: break;
        }
        guard.lock();
        if (kind == kPause)
            paused_ = true;
        if (kind == kRestart || kind == kReset)
            paused_ = false;
        command_ = kNone;
        done_cv_.notify_all();
    }

    void Run()
    {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stop_) {
            if (command_ != kNone) {
                RunCommand(guard);
                continue;
            }
            if (paused_ || queue_.empty()) {
                wake_.wait(guard);
                continue;
            }
            WAVEHDR* header = queue_.front();
            const uint64_t offset = headOffset_;
            const uint64_t left = header->dwBufferLength - offset;
            snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(left / format_.nBlockAlign);
            // At most a twentieth of a second goes out per write: 2205 frames at 44100 Hz.
            frames = std::min<snd_pcm_uframes_t>(frames, format_.nSamplesPerSec / 20);
            guard.unlock();
            snd_pcm_sframes_t n = frames ? snd_pcm_writei(pcm_, header->lpData + offset, frames) : 0;
            // After a recovered error nothing counts as written and the same piece is tried again.
            // If recovery fails the piece counts as written, so the headers still come back to
            // their owner.
            if (n < 0)
                n = snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0 ? static_cast<snd_pcm_sframes_t>(frames) : 0;
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm_, &delay) < 0)
                delay = 0;
            guard.lock();
            delayFrames_ = delay;
            // The header is compared by address only, since its owner may have freed it; the reset
            // has already zeroed both counters.
            if (queue_.empty() || queue_.front() != header)
                continue;  // returned by a reset meanwhile
            headOffset_ += static_cast<uint64_t>(n) * format_.nBlockAlign;
            written_ += static_cast<uint64_t>(n) * format_.nBlockAlign;
            // Done when less than a whole frame is left: of 4410 bytes at 4 a frame, 4408 are
            // written and 4408 + 4 > 4410 ends it. An empty header ends here on its first pass.
            if (headOffset_ + format_.nBlockAlign > header->dwBufferLength) {
                queue_.pop_front();
                headOffset_ = 0;
                done_(header);  // under the lock, as in Reset
            }
        }
    }

    snd_pcm_t* pcm_ = nullptr;
    WAVEFORMATEX format_{};
    DoneHandler done_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_cv_;
    std::deque<WAVEHDR*> queue_;
    uint64_t headOffset_ = 0;
    uint64_t written_ = 0;
    snd_pcm_sframes_t delayFrames_ = 0;
    CommandKind command_ = kNone;
    bool paused_ = false;
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace

UINT AlsaWaveOutDevices()
{
    if (!wave::AlsaReady())
        return 0;
    // The probe runs once per process and its answer is kept, so a device that appears later is
    // not counted. Non-blocking mode makes a busy device fail instead of holding the caller up.
    static const UINT count = [] {
        snd_pcm_t* pcm = nullptr;
        if (const int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK); error < 0) {
            // Playback then fails as on a machine without a wave device; say why once.
            OutputDebugStringA((std::string("wave: no sound device opens (ALSA \"default\": ") + snd_strerror(error) +
                                "); ORVELLA_WAVE=simulated plays without one\n")
                                   .c_str());
            return 0u;
        }
        snd_pcm_close(pcm);
        return 1u;
    }();
    return count;
}

std::unique_ptr<WaveOutPort> MakeAlsaWaveOutPort() { return std::make_unique<AlsaPort>(); }

}  // namespace platform::wave
