// Wave input: waveIn* over the same two back ends as wave output. The simulated device records what a
// source plays on the layer's clock: by default the analogue output of the last simulated CD drive
// mapped, so that playing a disc and recording it is the "analogue" path of a rip. ALSA captures from
// the default capture device.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/wave/wave.h"

struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEIN = HWAVEIN*;

// Formats a device lists in its capabilities.
constexpr DWORD WAVE_FORMAT_2M16 = 0x00000040;   // 22.05 kHz mono 16-bit
constexpr DWORD WAVE_FORMAT_2S16 = 0x00000080;   // 22.05 kHz stereo 16-bit
constexpr DWORD WAVE_FORMAT_4M16 = 0x00000400;   // 44.1 kHz mono 16-bit
constexpr DWORD WAVE_FORMAT_4S16 = 0x00000800;   // 44.1 kHz stereo 16-bit

struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
using WAVEINCAPS = WAVEINCAPSA;

using LPWAVEINPROC = void (*)(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT_PTR device, WAVEINCAPSA* caps, UINT size);
inline MMRESULT waveInGetDevCaps(UINT_PTR device, WAVEINCAPSA* caps, UINT size) { return waveInGetDevCapsA(device, caps, size); }
// CALLBACK_FUNCTION or CALLBACK_NULL; callbacks run on the layer's callback thread.
MMRESULT waveInOpen(LPHWAVEIN in, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
// WAVERR_STILLPLAYING while a buffer is queued.
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
// Queues a prepared buffer; WIM_DATA follows once it is full (or returned by Stop or Reset).
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
// Stops recording; a buffer partly filled is returned with what it holds.
MMRESULT waveInStop(HWAVEIN device);
// Stops recording and returns every queued buffer.
MMRESULT waveInReset(HWAVEIN device);

namespace platform::wave {

// Interleaved 16-bit stereo at 44100 Hz for output sample numbers [first, first + frames); sample n is
// heard at n / 44.1 ms on the layer's clock.
using AnalogueSource = std::function<void(uint64_t first, size_t frames, int16_t* out)>;

struct SimulatedWaveInOptions {
    UINT devices = 1;                    // 0: no wave-in device
    DWORD formats = WAVE_FORMAT_4S16 | WAVE_FORMAT_4M16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_2M16;
    WORD channels = 2;
    bool failOpen = false;
};
void UseSimulatedWaveIn(const SimulatedWaveInOptions& options = {});
// What the simulated device records (silence when none).
void SetSimulatedWaveInSource(AnalogueSource source);

}  // namespace platform::wave
