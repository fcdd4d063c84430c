// The audio mixer: mixer* over one of two back ends. ALSA offers one mixer device, the "default" control
// device, whose one destination is the speakers line with a volume control: the simple mixer element
// "Master", else "Speaker", else "PCM", scaled to 0-65535. The simulated back end offers the devices, lines
// and controls a test describes, keeps their values, and can be told to fail each call.
// The back end comes from $ORVELLA_MIXER ("alsa" or "simulated"), else a line "mixer: alsa" or
// "mixer: simulated" in drives.conf, else it follows the wave back end; code can set it.
// Records keep the sizes the system passes: MIXERLINE 168 bytes, MIXERCONTROL 148 bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/timers/mm_results.h"
#include "platform/types.h"

struct HMIXER__;
using HMIXER = HMIXER__*;
using LPHMIXER = HMIXER*;
// A mixer handle or a mixer device number, told apart by the MIXER_OBJECTF_* bits of the call's flags.
struct HMIXEROBJ__;
using HMIXEROBJ = HMIXEROBJ__*;

constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;
constexpr DWORD MIXER_OBJECTF_TYPEMASK = 0xF0000000;

constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x00000000;
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x00000001;
constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x00000002;
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x00000003;
constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0x0000000F;

constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x00000000;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x00000001;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002;
constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0x0000000F;

constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000;
constexpr DWORD MIXER_GETCONTROLDETAILSF_QUERYMASK = 0x0000000F;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000;
constexpr DWORD MIXER_SETCONTROLDETAILSF_QUERYMASK = 0x0000000F;

constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001;
constexpr DWORD MIXERLINE_LINEF_DISCONNECTED = 0x00008000;
constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000;

constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_FIRST = 0x00000000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = MIXERLINE_COMPONENTTYPE_DST_FIRST + 0;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_DIGITAL = MIXERLINE_COMPONENTTYPE_DST_FIRST + 1;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_LINE = MIXERLINE_COMPONENTTYPE_DST_FIRST + 2;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_MONITOR = MIXERLINE_COMPONENTTYPE_DST_FIRST + 3;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = MIXERLINE_COMPONENTTYPE_DST_FIRST + 4;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = MIXERLINE_COMPONENTTYPE_DST_FIRST + 5;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = MIXERLINE_COMPONENTTYPE_DST_FIRST + 7;

constexpr DWORD MIXERLINE_TARGETTYPE_UNDEFINED = 0;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEOUT = 1;

constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;
constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x00000002;
constexpr DWORD MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

struct MIXERCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[32];
    DWORD fdwSupport;
    DWORD cDestinations;
};
using MIXERCAPS = MIXERCAPSA;
using LPMIXERCAPS = MIXERCAPSA*;

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD dwUser;  // a driver's word; 32 bits so that the record keeps its size
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[16];
    CHAR szName[64];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        UINT vDriverVersion;
        CHAR szPname[32];
    } Target;
};
using MIXERLINE = MIXERLINEA;
using LPMIXERLINE = MIXERLINEA*;
static_assert(sizeof(MIXERLINEA) == 168, "MIXERLINE keeps the size the system passes");

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[16];
    CHAR szName[64];
    struct {
        DWORD dwMinimum;
        DWORD dwMaximum;
        DWORD dwReserved[4];
    } Bounds;
    struct {
        DWORD cSteps;
        DWORD dwReserved[5];
    } Metrics;
};
using MIXERCONTROL = MIXERCONTROLA;
using LPMIXERCONTROL = MIXERCONTROLA*;
static_assert(sizeof(MIXERCONTROLA) == 148, "MIXERCONTROL keeps the size the system passes");

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;  // the size of one control record
    MIXERCONTROLA* pamxctrl;
};
using MIXERLINECONTROLS = MIXERLINECONTROLSA;
using LPMIXERLINECONTROLS = MIXERLINECONTROLSA*;

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;  // 1 asks for the uniform value of every channel
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    DWORD cbDetails;  // the size of one value
    LPVOID paDetails;
};
using LPMIXERCONTROLDETAILS = MIXERCONTROLDETAILS*;

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

UINT mixerGetNumDevs();
// Opens mixer device `device` (MIXER_OBJECTF_MIXER, or MIXER_OBJECTF_HMIXER with an open handle's
// device); no callbacks are made, so `callback` must be 0.
MMRESULT mixerOpen(LPHMIXER mixer, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsA(UINT_PTR device, MIXERCAPSA* caps, UINT size);
inline MMRESULT mixerGetDevCaps(UINT_PTR device, MIXERCAPSA* caps, UINT size) { return mixerGetDevCapsA(device, caps, size); }
// Destination lines only: by destination index (below MIXERCAPS::cDestinations), by line id, or by
// component type. cbStruct must be at least sizeof(MIXERLINE).
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
inline MMRESULT mixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) { return mixerGetLineInfoA(mixer, line, flags); }
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
inline MMRESULT mixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags)
{
    return mixerGetLineControlsA(mixer, controls, flags);
}
// Values only (MIXERCONTROLDETAILS_UNSIGNED): cChannels values, or one for every channel at once.
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
inline MMRESULT mixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    return mixerGetControlDetailsA(mixer, details, flags);
}
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

namespace platform::mixer {

enum class Backend { kAlsa, kSimulated };

// A destination line of a simulated mixer. Its controls, in this order: a mute switch, then a volume
// control (0-65535), each when the line has it.
struct SimulatedMixerLine {
    DWORD componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    std::string name = "Speakers";
    DWORD channels = 2;
    bool present = true;          // false: the line is gone (the device no longer lists it)
    bool hasMute = true;
    bool hasVolume = true;
    bool volumeDisabled = false;  // the volume control is flagged MIXERCONTROL_CONTROLF_DISABLED
    std::vector<DWORD> volume{0x8000, 0x8000};  // one value per channel
    MMRESULT lineInfoError = 0;   // what mixerGetLineInfo answers for this line by destination index
    MMRESULT lineInfoByIdError = 0;  // ... by line id
};

struct SimulatedMixerDevice {
    std::string name = "Simulated mixer";
    std::vector<SimulatedMixerLine> lines{SimulatedMixerLine{}};
};

// Errors to answer instead of doing the call (0: do it).
struct SimulatedMixerOptions {
    std::vector<SimulatedMixerDevice> devices{SimulatedMixerDevice{}};
    MMRESULT openError = 0;
    MMRESULT devCapsError = 0;
    MMRESULT lineControlsError = 0;
    MMRESULT getDetailsError = 0;
    MMRESULT setDetailsError = 0;
};

void UseBackend(Backend backend);
Backend CurrentBackend();
// Switches to the simulated back end with these devices and faults; open handles stay valid.
void UseSimulatedMixer(const SimulatedMixerOptions& options = {});

}  // namespace platform::mixer

namespace platform::mixer::test {

// Changes the simulated mixer while it is in use (a line that goes away, a fault that starts).
void UpdateSimulatedMixer(const std::function<void(SimulatedMixerOptions&)>& change);
SimulatedMixerOptions SimulatedMixer();
// Handles open now (a closed mixer leaves none behind).
int OpenMixerHandles();

}  // namespace platform::mixer::test
