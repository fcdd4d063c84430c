// The simulated wave-out device: it plays the queued headers at the open format's byte rate as the
// layer's manual clock advances, records every byte it plays, and can be told to fail an open or a write.
#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include "platform/kernel/clock.h"
#include "platform/wave/wave_port.h"

namespace platform::wave {
namespace {

class SimulatedPort;

struct SimulatedState {
    std::mutex lock;
    SimulatedWaveOutOptions options;
    std::vector<uint8_t> played;
    WAVEFORMATEX lastFormat{};
    int writes = 0;
    std::set<SimulatedPort*> ports;
    bool listening = false;
};

SimulatedState& OutputState()
{
    static auto* state = new SimulatedState;
    return *state;
}

void OnOutputClockAdvance(uint64_t before, uint64_t now);

class SimulatedPort : public WaveOutPort {
public:
    ~SimulatedPort() override { Close(); }

    MMRESULT Open(const WAVEFORMATEX& format, DoneHandler done) override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.options.failOpen)
            return MMSYSERR_ALLOCATED;
        format_ = format;
        done_ = std::move(done);
        s.lastFormat = format;
        s.ports.insert(this);
        if (!s.listening) {
            s.listening = true;
            clock::AddListener(&OnOutputClockAdvance);
        }
        return MMSYSERR_NOERROR;
    }

    void Close() override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        s.ports.erase(this);
    }

    MMRESULT Write(WAVEHDR* header) override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.options.failWriteAfter >= 0 && s.writes >= s.options.failWriteAfter)
            return MMSYSERR_ERROR;
        ++s.writes;
        queue_.push_back(header);
        return MMSYSERR_NOERROR;
    }

    void Pause() override
    {
        std::lock_guard<std::mutex> guard(OutputState().lock);
        paused_ = true;
    }

    void Restart() override
    {
        std::lock_guard<std::mutex> guard(OutputState().lock);
        paused_ = false;
    }

    // The headers go back before the lock is let go, as at a clock step: another thread of the owner may
    // close the device as soon as the last one is marked done, and its close, which takes the lock, then
    // waits until this hand-back has ended instead of deleting the device in the middle of it.
    void Reset() override
    {
        std::lock_guard<std::mutex> guard(OutputState().lock);
        for (WAVEHDR* header : queue_)
            done_(header);
        queue_.clear();
        headOffset_ = 0;
        played_ = 0;
        credit_ = 0;
        paused_ = false;
    }

    uint64_t PlayedBytes() override
    {
        std::lock_guard<std::mutex> guard(OutputState().lock);
        return played_;
    }

    // Under the state lock: plays what `ms` milliseconds allow and collects the finished headers.
    void Play(uint64_t ms, std::vector<uint8_t>& record, std::vector<WAVEHDR*>& finished)
    {
        if (paused_ || queue_.empty()) {
            credit_ = 0;  // an idle device does not save up time
            return;
        }
        credit_ += ms * format_.nAvgBytesPerSec;
        uint64_t budget = credit_ / 1000;
        budget -= budget % format_.nBlockAlign;
        credit_ -= budget * 1000;
        while (budget > 0 && !queue_.empty()) {
            WAVEHDR* header = queue_.front();
            const uint64_t left = header->dwBufferLength - headOffset_;
            const uint64_t take = std::min(left, budget);
            const auto* bytes = reinterpret_cast<const uint8_t*>(header->lpData) + headOffset_;
            record.insert(record.end(), bytes, bytes + take);
            headOffset_ += take;
            played_ += take;
            budget -= take;
            if (headOffset_ == header->dwBufferLength) {
                queue_.pop_front();
                headOffset_ = 0;
                finished.push_back(header);
            }
        }
        if (queue_.empty())
            credit_ = 0;
    }

    // Under the state lock: hands the finished headers back.
    void Finish(const std::vector<WAVEHDR*>& finished)
    {
        for (WAVEHDR* header : finished)
            done_(header);
    }

private:
    WAVEFORMATEX format_{};
    DoneHandler done_;
    std::deque<WAVEHDR*> queue_;
    uint64_t headOffset_ = 0;
    uint64_t played_ = 0;
    uint64_t credit_ = 0;  // byte-milliseconds not yet played
    bool paused_ = false;
};

void OnOutputClockAdvance(uint64_t before, uint64_t now)
{
    SimulatedState& s = OutputState();
    // A header that finished playing is handed back before the lock is let go, so that a Reset, which takes
    // the lock, never answers while a header that has left the device is still marked queued: the caller
    // of waveOutReset may then free or unprepare every header at once. (The handler only marks the header
    // and posts its callback.)
    std::lock_guard<std::mutex> guard(s.lock);
    for (SimulatedPort* port : s.ports) {
        std::vector<WAVEHDR*> finished;
        port->Play(now - before, s.played, finished);
        port->Finish(finished);
    }
}

}  // namespace

UINT SimulatedWaveOutDevices()
{
    std::lock_guard<std::mutex> guard(OutputState().lock);
    return OutputState().options.devices;
}

DWORD SimulatedWaveOutSupport()
{
    std::lock_guard<std::mutex> guard(OutputState().lock);
    return OutputState().options.support;
}

std::unique_ptr<WaveOutPort> MakeSimulatedWaveOutPort() { return std::make_unique<SimulatedPort>(); }

void UseSimulatedWaveOut(const SimulatedWaveOutOptions& options)
{
    UseBackend(Backend::kSimulated);
    SimulatedState& s = OutputState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.options = options;
    s.played.clear();
    s.writes = 0;
}

}  // namespace platform::wave

std::vector<uint8_t> platform::wave::test::TakePlayedBytes()
{
    SimulatedState& s = OutputState();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<uint8_t> out;
    out.swap(s.played);
    return out;
}

WAVEFORMATEX platform::wave::test::LastOpenedFormat()
{
    SimulatedState& s = OutputState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.lastFormat;
}
