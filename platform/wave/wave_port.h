// Inside the wave service: what a back end offers to the waveOut* calls above it. The calls keep the
// headers' flags and queue; a port plays the bytes it is handed and says when each header is done.
#pragma once

#include <functional>
#include <memory>

#include "platform/wave/wave.h"

namespace platform::wave {

class WaveOutPort {
public:
    // Called by the port, on any thread, when the header has been played (or returned by Reset), with
    // the port's own lock held: the handler must not call back into the port.
    using DoneHandler = std::function<void(WAVEHDR* header)>;

    virtual ~WaveOutPort() = default;
    virtual MMRESULT Open(const WAVEFORMATEX& format, DoneHandler done) = 0;
    virtual void Close() = 0;
    virtual MMRESULT Write(WAVEHDR* header) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Returns every queued header through the done handler, in queue order, before it answers; a header
    // that finished playing meanwhile has been handed back by then too.
    virtual void Reset() = 0;
    virtual uint64_t PlayedBytes() = 0;
};

UINT AlsaWaveOutDevices();
std::unique_ptr<WaveOutPort> MakeAlsaWaveOutPort();
UINT SimulatedWaveOutDevices();
DWORD SimulatedWaveOutSupport();
std::unique_ptr<WaveOutPort> MakeSimulatedWaveOutPort();

// The one thread that runs device callbacks.
void PostCallback(std::function<void()> call);

}  // namespace platform::wave
