// Wave audio devices: waveOut* over one of two back ends, ALSA (the default device, written on a thread of
// its own in blocking mode) or a simulated device that plays on the layer's clock and records every byte.
// The back end comes from the settings file (a line "wave: alsa" or "wave: simulated" in drives.conf),
// from $ORVELLA_WAVE, or from code; ALSA when none says otherwise. Device callbacks (CALLBACK_FUNCTION)
// run on one callback thread of the layer, never on the caller's.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/timers/mm_results.h"
#include "platform/types.h"

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;
using LPHWAVEOUT = HWAVEOUT*;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;

constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;
constexpr UINT WIM_OPEN = 0x3BE;
constexpr UINT WIM_CLOSE = 0x3BF;
constexpr UINT WIM_DATA = 0x3C0;

constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;
constexpr UINT TIME_SMPTE = 0x0008;
constexpr UINT TIME_MIDI = 0x0010;
constexpr UINT TIME_TICKS = 0x0020;

struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct {
            BYTE hour;
            BYTE min;
            BYTE sec;
            BYTE frame;
            BYTE fps;
            BYTE dummy;
            BYTE pad[2];
        } smpte;
        struct {
            DWORD songptrpos;
        } midi;
    } u;
};
using LPMMTIME = MMTIME*;

constexpr DWORD WAVECAPS_PITCH = 0x0001;
constexpr DWORD WAVECAPS_PLAYBACKRATE = 0x0002;
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;
constexpr DWORD WAVECAPS_SYNC = 0x0010;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x0020;

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
using WAVEOUTCAPS = WAVEOUTCAPSA;

using LPWAVEOUTPROC = void (*)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size);
inline MMRESULT waveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size) { return waveOutGetDevCapsA(device, caps, size); }
// device: WAVE_MAPPER or an index below waveOutGetNumDevs(); only PCM formats are played.
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
// WAVERR_STILLPLAYING while a header is queued.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Queues a prepared header (dwBufferLength bytes); WOM_DONE follows once it has been played.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Stops playback, marks every queued header done (each gets its WOM_DONE) and sets the position to 0.
MMRESULT waveOutReset(HWAVEOUT device);
// The position since the open or the last reset, in the format asked for when the device offers it
// (bytes, samples, ms), else in bytes with wType changed to TIME_BYTES.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
MMRESULT waveOutGetPlaybackRate(HWAVEOUT device, DWORD* rate);
MMRESULT waveOutSetPlaybackRate(HWAVEOUT device, DWORD rate);
MMRESULT waveOutGetPitch(HWAVEOUT device, DWORD* pitch);
MMRESULT waveOutSetPitch(HWAVEOUT device, DWORD pitch);

namespace platform::wave {

enum class Backend { kAlsa, kSimulated };

// What the simulated devices do; a wave-in sibling takes its own options beside these.
struct SimulatedWaveOutOptions {
    UINT devices = 1;           // 0: the machine has no wave-out device
    bool failOpen = false;      // waveOutOpen answers MMSYSERR_ALLOCATED
    int failWriteAfter = -1;    // >= 0: the writes after this many succeed answer MMSYSERR_ERROR
    DWORD support = 0;          // WAVECAPS_* bits the device reports
};

// A queued header's flags change on the device's side while its owner may poll them (WHDR_INQUEUE,
// WHDR_DONE): both sides read and write them as one atomic word.
inline DWORD HeaderFlags(const WAVEHDR* header)
{
    return std::atomic_ref<DWORD>(const_cast<WAVEHDR*>(header)->dwFlags).load();
}
inline void SetHeaderFlags(WAVEHDR* header, DWORD flags) { std::atomic_ref<DWORD>(header->dwFlags).store(flags); }

void UseBackend(Backend backend);
Backend CurrentBackend();
// Switches to the simulated back end with these options and clears its recording.
void UseSimulatedWaveOut(const SimulatedWaveOutOptions& options = {});

}  // namespace platform::wave

namespace platform::wave::test {

// Every byte the simulated wave-out devices have played since the last call, in playing order.
std::vector<uint8_t> TakePlayedBytes();
// The format of the last waveOutOpen on the simulated back end.
WAVEFORMATEX LastOpenedFormat();
// Blocks until the callback thread has delivered every callback queued so far.
void WaitForCallbacks();

}  // namespace platform::wave::test
