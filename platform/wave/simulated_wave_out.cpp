// The simulated wave-out device: it plays the queued headers at the open format's byte rate as the
// layer's manual clock advances, records every byte it plays, and can be told to fail an open or a write.
// On the real clock (a whole program run with ORVELLA_WAVE=simulated) a thread of its own plays them as
// real time passes, and ORVELLA_WAVE_RECORD=FILE.wav keeps what it played.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/debug/debug.h"
#include "platform/kernel/clock.h"
#include "platform/wave/wave_port.h"

namespace platform::wave {
namespace {

class SimulatedPort;

// A RIFF WAVE file of what the device played, whole after every append: its sizes are brought up to date
// each time, so a program that is killed still leaves a file the outside tools read.
class SimulatedRecordFile {
public:
    SimulatedRecordFile(const std::string& path, const WAVEFORMATEX& format) : format_(format)
    {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr) {
            OutputDebugStringA(("wave: the recording " + path + " cannot be written\n").c_str());
            return;
        }
        uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
        Put16(header + 20, WAVE_FORMAT_PCM);
        Put16(header + 22, format.nChannels);
        Put32(header + 24, format.nSamplesPerSec);
        Put32(header + 28, format.nSamplesPerSec * format.nBlockAlign);
        Put16(header + 32, format.nBlockAlign);
        Put16(header + 34, format.wBitsPerSample);
        std::copy_n("data", 4, header + 36);
        std::fwrite(header, 1, sizeof header, file_);
        UpdateSizes();
    }
    ~SimulatedRecordFile()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    bool Holds(const WAVEFORMATEX& format) const
    {
        return format.nChannels == format_.nChannels && format.nSamplesPerSec == format_.nSamplesPerSec &&
               format.wBitsPerSample == format_.wBitsPerSample;
    }
    void Append(const std::vector<uint8_t>& bytes)
    {
        if (file_ == nullptr || bytes.empty() || dataBytes_ + bytes.size() > 0xFFFFFFF0u)
            return;
        std::fseek(file_, 0, SEEK_END);
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        dataBytes_ += static_cast<uint32_t>(bytes.size());
        UpdateSizes();
    }

private:
    static void Put16(uint8_t* at, uint32_t value)
    {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
    }
    static void Put32(uint8_t* at, uint32_t value)
    {
        Put16(at, value);
        Put16(at + 2, value >> 16);
    }
    void UpdateSizes()
    {
        uint8_t size[4];
        Put32(size, 36 + dataBytes_);
        std::fseek(file_, 4, SEEK_SET);
        std::fwrite(size, 1, 4, file_);
        Put32(size, dataBytes_);
        std::fseek(file_, 40, SEEK_SET);
        std::fwrite(size, 1, 4, file_);
        std::fflush(file_);
    }

    FILE* file_ = nullptr;
    WAVEFORMATEX format_;
    uint32_t dataBytes_ = 0;
};

struct SimulatedState {
    std::mutex lock;
    SimulatedWaveOutOptions options;
    std::vector<uint8_t> played;
    WAVEFORMATEX lastFormat{};
    int writes = 0;
    std::set<SimulatedPort*> ports;
    bool listening = false;
    bool pacing = false;  // the real-clock thread runs
    uint64_t pacedUntil = 0;  // on the real clock: the time up to which the devices have played
    std::condition_variable portsChanged;
    std::unique_ptr<SimulatedRecordFile> record;
    bool recordAsked = false;
};

SimulatedState& OutputState()
{
    static auto* state = new SimulatedState;
    return *state;
}

void OnOutputClockAdvance(uint64_t before, uint64_t now);
void StartPacingLocked(SimulatedState& s);
void CatchUpLocked(SimulatedState& s);
void StartRecordingLocked(SimulatedState& s, const WAVEFORMATEX& format);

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
        StartRecordingLocked(s, format);
        if (!clock::IsManual())
            StartPacingLocked(s);
        return MMSYSERR_NOERROR;
    }

    void Close() override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        CatchUpLocked(s);
        s.ports.erase(this);
        s.portsChanged.notify_all();
    }

    MMRESULT Write(WAVEHDR* header) override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.options.failWriteAfter >= 0 && s.writes >= s.options.failWriteAfter)
            return MMSYSERR_ERROR;
        ++s.writes;
        // The time it stood idle is not played from this header.
        CatchUpLocked(s);
        queue_.push_back(header);
        s.portsChanged.notify_all();  // the pacing thread learns when this one is done
        return MMSYSERR_NOERROR;
    }

    void Pause() override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        CatchUpLocked(s);
        paused_ = true;
    }

    void Restart() override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        CatchUpLocked(s);  // the paused time is not played
        paused_ = false;
        s.portsChanged.notify_all();
    }

    // The headers go back before the lock is let go, as at a clock step: another thread of the owner may
    // close the device as soon as the last one is marked done, and its close, which takes the lock, then
    // waits until this hand-back has ended instead of deleting the device in the middle of it.
    void Reset() override
    {
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        CatchUpLocked(s);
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
        SimulatedState& s = OutputState();
        std::lock_guard<std::mutex> guard(s.lock);
        CatchUpLocked(s);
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

    const WAVEFORMATEX& Format() const { return format_; }

    // Under the state lock: how many milliseconds of playing hand the next header back, or UINT64_MAX
    // when nothing plays.
    uint64_t MsUntilNextDone() const
    {
        if (paused_ || queue_.empty() || format_.nAvgBytesPerSec == 0)
            return UINT64_MAX;
        const uint64_t needed = (queue_.front()->dwBufferLength - headOffset_) * 1000;
        if (needed <= credit_)
            return 0;
        return (needed - credit_ + format_.nAvgBytesPerSec - 1) / format_.nAvgBytesPerSec;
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

// Under the state lock: every open device plays `ms` milliseconds; what they play is appended to `heard`
// (when given) and to the recording.
void PlaySimulatedDevicesLocked(SimulatedState& s, uint64_t ms, std::vector<uint8_t>* heard)
{
    for (SimulatedPort* port : s.ports) {
        std::vector<WAVEHDR*> finished;
        std::vector<uint8_t> bytes;
        port->Play(ms, bytes, finished);
        if (s.record && s.record->Holds(port->Format()))
            s.record->Append(bytes);
        if (heard != nullptr)
            heard->insert(heard->end(), bytes.begin(), bytes.end());
        port->Finish(finished);
    }
}

// On the real clock, under the state lock: the devices play the time that passed since they last did.
// Every call that reads or changes a device's queue comes here first, so that the pacing thread need only
// wake when a header is done.
void CatchUpLocked(SimulatedState& s)
{
    if (!s.pacing || clock::IsManual())
        return;
    const uint64_t now = clock::NowMs();
    if (now > s.pacedUntil)
        PlaySimulatedDevicesLocked(s, now - s.pacedUntil, nullptr);
    s.pacedUntil = std::max(s.pacedUntil, now);
}

void StartRecordingLocked(SimulatedState& s, const WAVEFORMATEX& format)
{
    if (!s.recordAsked) {
        s.recordAsked = true;
        if (const char* path = std::getenv("ORVELLA_WAVE_RECORD"); path != nullptr && *path != '\0')
            s.record = std::make_unique<SimulatedRecordFile>(path, format);
    }
    if (s.record && !s.record->Holds(format))
        OutputDebugStringA("wave: a device opened in another format than the recording's is not recorded\n");
}

// The real clock's pacing: the devices play the time that passed whenever the first queued header of one
// of them is due to be done (a write, a restart or a close wakes the thread to look again), and whenever a
// caller asks for a position. What they play is not kept in memory (a program may play for hours); the
// recording keeps it when asked for. Waking only for the headers keeps an idle program's CPU time low.
void PaceOnTheRealClock()
{
    // A bound on each wait, so that a change the thread is not told of is still seen.
    constexpr uint64_t kLongestWaitMs = 1000;
    SimulatedState& s = OutputState();
    std::unique_lock<std::mutex> lock(s.lock);
    while (!s.ports.empty() && !clock::IsManual()) {
        uint64_t wait = kLongestWaitMs;
        for (const SimulatedPort* port : s.ports)
            wait = std::min(wait, port->MsUntilNextDone());
        if (wait > 0)
            s.portsChanged.wait_for(lock, std::chrono::milliseconds(wait));
        CatchUpLocked(s);
    }
    s.pacing = false;
}

void StartPacingLocked(SimulatedState& s)
{
    if (s.pacing)
        return;
    s.pacing = true;
    s.pacedUntil = clock::NowMs();
    // The state outlives every thread (it is never destroyed), and the thread ends with the last device.
    std::thread(PaceOnTheRealClock).detach();
}

void OnOutputClockAdvance(uint64_t before, uint64_t now)
{
    SimulatedState& s = OutputState();
    // A header that finished playing is handed back before the lock is let go, so that a Reset, which takes
    // the lock, never answers while a header that has left the device is still marked queued: the caller
    // of waveOutReset may then free or unprepare every header at once. (The handler only marks the header
    // and posts its callback.)
    std::lock_guard<std::mutex> guard(s.lock);
    PlaySimulatedDevicesLocked(s, now - before, &s.played);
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
