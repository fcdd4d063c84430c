// Inside the wave service: an open wave-in device, and the ALSA capture back end behind the waveIn calls.
#pragma once

#include <deque>

#include "platform/wave/wave_in.h"

namespace platform::wave {
class AlsaCapture;
}

struct HWAVEIN__ {
    WAVEFORMATEX format{};
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD flags = 0;
    std::deque<WAVEHDR*> queue;
    bool recording = false;
    uint64_t nextSample = 0;   // simulated: the next 44.1 kHz source sample to record
    platform::wave::AlsaCapture* alsa = nullptr;
};

namespace platform::wave {

// Calls the device's callback function on the callback thread.
void NotifyWaveIn(HWAVEIN device, UINT message, WAVEHDR* header);

UINT AlsaWaveInDevices();
MMRESULT AlsaWaveInOpen(LPHWAVEIN in, const WAVEFORMATEX& format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
inline bool IsAlsaWaveIn(HWAVEIN d) { return d && d->alsa; }
MMRESULT AlsaWaveInClose(HWAVEIN d);
MMRESULT AlsaWaveInAddBuffer(HWAVEIN d, WAVEHDR* header);
MMRESULT AlsaWaveInStart(HWAVEIN d);
MMRESULT AlsaWaveInStop(HWAVEIN d);
MMRESULT AlsaWaveInReset(HWAVEIN d);

}  // namespace platform::wave
