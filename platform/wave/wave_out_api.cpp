// waveOut* over the chosen back end: header flags, the queue a device holds, positions in the time
// formats, and the device callbacks.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "platform/drives/drives.h"
#include "platform/wave/wave_port.h"

namespace platform::wave {
namespace {

// An HWAVEOUT is the address of one of these. The format, callback and instance are set before the
// handle is given out and stay as they are, so they are read without the lock. The lock guards the
// set of queued headers and the flag changes that go with it: a header is in the set from
// waveOutWrite until the port's done handler takes it out.
struct OpenDevice {
    std::unique_ptr<WaveOutPort> port;
    WAVEFORMATEX format{};
    LPWAVEOUTPROC callback = nullptr;
    DWORD_PTR instance = 0;
    std::mutex lock;
    std::set<WAVEHDR*> queued;
};

// The state below is never destroyed: a process that did not use it pages in no destructors at exit.
std::mutex g_lock;
// A handle is valid while its address is in this set. g_lock guards the set and the back end
// choice below.
auto& g_devices = *new std::set<OpenDevice*>;
bool g_backendChosen = false;
Backend g_backend = Backend::kAlsa;

// The environment variable comes first, then the first settings line with the key "wave:" and a
// value. Any value other than "simulated" means ALSA. The words are split at white space, so
// "wave: simulated" is found, while "wave:simulated" reads as one word and is passed over.
Backend BackendFromSettings()
{
    if (const char* env = std::getenv("ORVELLA_WAVE"); env && *env)
        return std::string(env) == "simulated" ? Backend::kSimulated : Backend::kAlsa;
    std::ifstream in(drives::DefaultDriveTablePath());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        if (words >> key >> value && key == "wave:")
            return value == "simulated" ? Backend::kSimulated : Backend::kAlsa;
    }
    return Backend::kAlsa;
}

// The handle is only compared with the known addresses, not followed, so null or the handle of a
// closed device gives null here.
OpenDevice* Lookup(HWAVEOUT handle)
{
    auto* device = reinterpret_cast<OpenDevice*>(handle);
    std::lock_guard<std::mutex> guard(g_lock);
    return g_devices.count(device) ? device : nullptr;
}

void Notify(OpenDevice* device, HWAVEOUT handle, UINT message, DWORD_PTR param)
{
    if (!device->callback)
        return;
    // Copied out first, so that the posted call does not need the device when it runs.
    const auto callback = device->callback;
    const DWORD_PTR instance = device->instance;
    PostCallback([=] { callback(handle, message, instance, param, 0); });
}

}  // namespace

void UseBackend(Backend backend)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_backend = backend;
    g_backendChosen = true;
}

// The settings are read at the first call and the answer is kept; a later change to the variable
// or the file has no effect. UseBackend replaces the choice at any time, but devices already open
// keep the port they were made with.
Backend CurrentBackend()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_backendChosen) {
        g_backend = BackendFromSettings();
        g_backendChosen = true;
    }
    return g_backend;
}

}  // namespace platform::wave

using namespace platform::wave;

UINT waveOutGetNumDevs()
{
    return CurrentBackend() == Backend::kSimulated ? SimulatedWaveOutDevices() : AlsaWaveOutDevices();
}

MMRESULT waveOutGetDevCapsA(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size)
{
    if (!caps || size < sizeof(WAVEOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    const UINT count = waveOutGetNumDevs();
    // With no devices, index 0 fails here as a bad id (0 >= 0), while WAVE_MAPPER passes on to the
    // no-driver answer below.
    if (device != WAVE_MAPPER && device >= count)
        return MMSYSERR_BADDEVICEID;
    if (count == 0)
        return MMSYSERR_NODRIVER;
    std::memset(caps, 0, sizeof(*caps));
    const bool simulated = CurrentBackend() == Backend::kSimulated;
    std::strncpy(caps->szPname, simulated ? "Simulated wave output" : "ALSA default", sizeof(caps->szPname) - 1);
    caps->wChannels = 2;
    caps->vDriverVersion = 0x0100;
    caps->dwFormats = 0x0FFF;
    caps->dwSupport = simulated ? SimulatedWaveOutSupport() : WAVECAPS_SAMPLEACCURATE;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags)
{
    if (!format)
        return MMSYSERR_INVALPARAM;
    const UINT count = waveOutGetNumDevs();
    if (count == 0)
        return MMSYSERR_NODRIVER;
    if (device != WAVE_MAPPER && device >= count)
        return MMSYSERR_BADDEVICEID;
    // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes.
    if (format->wFormatTag != WAVE_FORMAT_PCM || (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        format->nChannels < 1 || format->nChannels > 2 || format->nSamplesPerSec < 1000 ||
        format->nSamplesPerSec > 192000 || format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8)
        return WAVERR_BADFORMAT;
    // A query ends before the handle pointer is looked at, so it may pass null there.
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!out)
        return MMSYSERR_INVALPARAM;
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)
        return MMSYSERR_NOTSUPPORTED;
    auto opened = std::make_unique<OpenDevice>();
    opened->port = CurrentBackend() == Backend::kSimulated ? MakeSimulatedWaveOutPort() : MakeAlsaWaveOutPort();
    opened->format = *format;
    if (kind == CALLBACK_FUNCTION) {
        opened->callback = reinterpret_cast<LPWAVEOUTPROC>(callback);
        opened->instance = instance;
    }
    OpenDevice* raw = opened.get();
    const HWAVEOUT handle = reinterpret_cast<HWAVEOUT>(raw);
    // The handler runs on a thread of the port's choosing, with the port's lock held. It takes the
    // header off the queue and changes its flags together, then posts WOM_DONE, so the callback
    // finds the header already done. A prepared, queued header goes from 0x12 to 0x03.
    const MMRESULT result = raw->port->Open(*format, [raw, handle](WAVEHDR* header) {
        {
            std::lock_guard<std::mutex> guard(raw->lock);
            raw->queued.erase(header);
            SetHeaderFlags(header, (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE);
        }
        Notify(raw, handle, WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    });
    // The device is not in the set yet, so the unique_ptr frees it and the caller's handle stays
    // unwritten.
    if (result != MMSYSERR_NOERROR)
        return result;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // From here the set's entry stands for ownership, until waveOutClose deletes the device.
        g_devices.insert(opened.release());
    }
    *out = handle;
    Notify(raw, handle, WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle)
{
    OpenDevice* device = Lookup(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> guard(device->lock);
        if (!device->queued.empty())
            return WAVERR_STILLPLAYING;
    }
    // Called without the device's lock, which the done handler also takes.
    device->port->Close();
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_devices.erase(device);
    }
    Notify(device, handle, WOM_CLOSE, 0);
    // The owner may free its headers and itself once this returns: no callback of it may still be due.
    test::WaitForCallbacks();
    delete device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    if (!Lookup(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    if (!Lookup(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    // The device still uses a queued header, so it stays prepared until it is done or reset.
    if (HeaderFlags(header) & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    OpenDevice* device = Lookup(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (HeaderFlags(header) & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // Only whole blocks are played: with 4-byte blocks, 1003 bytes become 1000. The caller's
    // header keeps the shortened length.
    if (header->dwBufferLength % device->format.nBlockAlign != 0)
        header->dwBufferLength -= header->dwBufferLength % device->format.nBlockAlign;
    {
        std::lock_guard<std::mutex> guard(device->lock);
        // Marked and queued before the port sees the header, because the done handler may run
        // before Write returns. Done afterwards, this would put a finished header back in the
        // queue, and waveOutClose would answer WAVERR_STILLPLAYING.
        SetHeaderFlags(header, (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE);
        device->queued.insert(header);
    }
    // The device's lock must be free here: the done handler takes it while holding the port's
    // lock, and taking the two in the other order could deadlock.
    const MMRESULT result = device->port->Write(header);
    if (result != MMSYSERR_NOERROR) {
        // A refused header leaves the queue again, without WHDR_DONE and with no WOM_DONE posted
        // from here, so it can be written again.
        std::lock_guard<std::mutex> guard(device->lock);
        device->queued.erase(header);
        SetHeaderFlags(header, header->dwFlags & ~WHDR_INQUEUE);
    }
    return result;
}

MMRESULT waveOutPause(HWAVEOUT handle)
{
    OpenDevice* device = Lookup(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    device->port->Pause();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle)
{
    OpenDevice* device = Lookup(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    device->port->Restart();
    return MMSYSERR_NOERROR;
}

// The port runs the done handler for every queued header before it answers, so their flags are
// already changed on return. Their WOM_DONE calls are only posted by then and may still be waiting
// to run.
MMRESULT waveOutReset(HWAVEOUT handle)
{
    OpenDevice* device = Lookup(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    device->port->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT size)
{
    OpenDevice* device = Lookup(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    const uint64_t bytes = device->port->PlayedBytes();
    const WAVEFORMATEX& f = device->format;
    // For 44.1 kHz 16-bit stereo, 88200 bytes are 88200 / 4 = 22050 samples, or 88200 * 1000 /
    // 176400 = 500 ms. The product is taken in 64 bits, before the narrowing to DWORD.
    switch (time->wType) {
    case TIME_SAMPLES: time->u.sample = static_cast<DWORD>(bytes / f.nBlockAlign); break;
    case TIME_MS: time->u.ms = static_cast<DWORD>(bytes * 1000 / f.nAvgBytesPerSec); break;
    default:
        // The caller must look at wType again after the call, since this is how it learns that the
        // answer is in bytes.
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}

// These four only tell a valid handle from an invalid one; the getters leave the caller's value
// unwritten.
MMRESULT waveOutGetPlaybackRate(HWAVEOUT handle, DWORD*) { return Lookup(handle) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE; }
MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, DWORD) { return Lookup(handle) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE; }
MMRESULT waveOutGetPitch(HWAVEOUT handle, DWORD*) { return Lookup(handle) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE; }
MMRESULT waveOutSetPitch(HWAVEOUT handle, DWORD) { return Lookup(handle) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE; }
