// mixer* over the chosen back end: handles, the object a call names (a handle or a device number), the
// record checks, and the uniform (one channel) and per-channel value transfers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/drives/drives.h"
#include "platform/mixer/mixer_backend.h"
#include "platform/wave/wave.h"

namespace platform::mixer {
namespace {

// The state below is never destroyed: a process that did not use it pages in no destructors at exit.
std::mutex g_mixerLock;
// g_mixerLock guards this map, the next handle number and the back end choice. CurrentBackend and
// MixerHandleDevice take the lock themselves and it is not recursive, so code that holds it must
// not call them, nor MixerBackendDevices, which goes through CurrentBackend.
auto& g_mixerHandles = *new std::map<uintptr_t, UINT>;  // handle -> device
// Counts upward, so a closed handle's number is not given to the next open. The high start keeps
// handles apart from small device numbers, which matters where one argument may be either, as in
// mixerGetDevCapsA.
uintptr_t g_nextMixerHandle = 0x4D580001;
// While this is false, g_mixerBackend is just a starting value and CurrentBackend consults the
// settings.
bool g_mixerBackendChosen = false;
Backend g_mixerBackend = Backend::kAlsa;

Backend MixerBackendFromSettings()
{
    // Only the exact word "simulated" selects the simulation; "Simulated" or a misspelling gives
    // ALSA.
    auto parse = [](const std::string& value) { return value == "simulated" ? Backend::kSimulated : Backend::kAlsa; };
    // An empty variable counts as unset and leaves the choice to the file.
    if (const char* env = std::getenv("ORVELLA_MIXER"); env && *env)
        return parse(env);
    std::ifstream in(drives::DefaultDriveTablePath());
    std::string line;
    // A file that cannot be opened yields no lines, so the search falls through to the wave back
    // end. The first matching line wins.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        // The key and the value must be separate words: "mixer: alsa" matches, while "mixer:alsa"
        // is a single word and is skipped. Further words on the line are ignored.
        if (words >> key >> value && key == "mixer:")
            return parse(value);
    }
    return wave::CurrentBackend() == wave::Backend::kSimulated ? Backend::kSimulated : Backend::kAlsa;
}

// Asked anew at each use, so a switch of back end also reaches handles already open: they hold
// just a device number.
MixerDevices& MixerBackendDevices()
{
    return CurrentBackend() == Backend::kSimulated ? SimulatedMixerDevices() : AlsaMixerDevices();
}

// Leaves device untouched when the handle is unknown.
bool MixerHandleDevice(uintptr_t handle, UINT& device)
{
    std::lock_guard<std::mutex> guard(g_mixerLock);
    const auto found = g_mixerHandles.find(handle);
    if (found == g_mixerHandles.end())
        return false;
    device = found->second;
    return true;
}

// The device a call names: an open handle (MIXER_OBJECTF_HMIXER) or a device number (MIXER_OBJECTF_MIXER).
MMRESULT ResolveMixerObject(HMIXEROBJ object, DWORD flags, UINT& device)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    // The top four bits of the flags choose the kind of object: 0x80000000 means a handle, 0 a
    // device number, and another pattern such as 0x10000000 is an invalid flag.
    switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_HMIXER:
        return MixerHandleDevice(value, device) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    case MIXER_OBJECTF_MIXER:
        // Compared at full pointer width before the cast, so a large value cannot shrink into a
        // valid device number.
        if (value >= MixerBackendDevices().Count())
            return MMSYSERR_BADDEVICEID;
        device = static_cast<UINT>(value);
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_INVALFLAG;
    }
}

// Clearing the buffer and copying at most size - 1 bytes guarantees the terminator: a 16-byte
// short name keeps the first 15 bytes. The size must not be 0, or size - 1 would wrap around.
void CopyMixerName(char* out, size_t size, const std::string& name)
{
    std::memset(out, 0, size);
    std::memcpy(out, name.data(), std::min(name.size(), size - 1));
}

void FillMixerLine(MIXERLINEA& out, UINT device, DWORD destination, const LineModel& line)
{
    // Saved because the clearing below wipes it. The caller may have passed a larger size than
    // this record, and gets that same size back.
    const DWORD size = out.cbStruct;
    std::memset(&out, 0, sizeof out);
    out.cbStruct = size;
    out.dwDestination = destination;
    out.dwLineID = line.id;
    out.fdwLine = MIXERLINE_LINEF_ACTIVE;
    out.dwComponentType = line.componentType;
    out.cChannels = line.channels;
    out.cControls = static_cast<DWORD>(line.controls.size());
    CopyMixerName(out.szShortName, sizeof out.szShortName, line.name);
    CopyMixerName(out.szName, sizeof out.szName, line.name);
    out.Target.dwType = line.componentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ? MIXERLINE_TARGETTYPE_WAVEOUT
                                                                                : MIXERLINE_TARGETTYPE_UNDEFINED;
    out.Target.vDriverVersion = 0x0100;
    CopyMixerName(out.Target.szPname, sizeof out.Target.szPname, MixerBackendDevices().Name(device));
}

// Writes a whole record, including cbStruct, so the caller need not prepare the array elements.
// This differs from FillMixerLine, which keeps the caller's size.
void FillMixerControl(MIXERCONTROLA& out, const ControlModel& control)
{
    std::memset(&out, 0, sizeof out);
    out.cbStruct = sizeof out;
    out.dwControlID = control.id;
    out.dwControlType = control.type;
    out.fdwControl = control.flags;
    CopyMixerName(out.szShortName, sizeof out.szShortName, control.name);
    CopyMixerName(out.szName, sizeof out.szName, control.name);
    out.Bounds.dwMinimum = control.minimum;
    out.Bounds.dwMaximum = control.maximum;
    out.Metrics.cSteps = control.steps;
}

// The line that holds a control, and the control.
bool FindMixerControl(const std::vector<LineModel>& lines, DWORD controlId, const LineModel*& line, const ControlModel*& control)
{
    // The first match wins, so control ids must be unique across the device's lines. The pointers
    // given back lead into the caller's vector and are valid only as long as it lives unchanged.
    for (const LineModel& l : lines)
        for (const ControlModel& c : l.controls)
            if (c.id == controlId) {
                line = &l;
                control = &c;
                return true;
            }
    return false;
}

// Checks a details record against the control it names and gives the line's channel count.
MMRESULT CheckMixerDetails(UINT device, const MIXERCONTROLDETAILS* details, DWORD& channels)
{
    // A value slot must hold at least one DWORD, because MixerValueAt reads and writes a whole
    // one.
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED))
        return MMSYSERR_INVALPARAM;
    const std::vector<LineModel> lines = MixerBackendDevices().Destinations(device);
    const LineModel* line = nullptr;
    const ControlModel* control = nullptr;
    if (!FindMixerControl(lines, details->dwControlID, line, control))
        return MIXERR_INVALCONTROL;
    if (details->cMultipleItems != 0)
        return MMSYSERR_INVALPARAM;
    // For a stereo line, 1 and 2 pass while 0 and 3 are refused. The transfer loops rely on this
    // to stay within the channel count.
    if (details->cChannels != 1 && details->cChannels != line->channels)
        return MMSYSERR_INVALPARAM;
    channels = line->channels;
    return MMSYSERR_NOERROR;
}

// Values lie cbDetails bytes apart, as the caller laid them out: with cbDetails 8, index 1 is at
// byte 8. The index is widened first, so on a 64-bit system the product does not wrap at 32 bits.
DWORD& MixerValueAt(const MIXERCONTROLDETAILS* details, DWORD index)
{
    auto* bytes = static_cast<BYTE*>(details->paDetails) + static_cast<size_t>(index) * details->cbDetails;
    return reinterpret_cast<MIXERCONTROLDETAILS_UNSIGNED*>(bytes)->dwValue;
}

}  // namespace

// Marks the choice as made, so the settings are no longer consulted. Open handles are kept.
void UseBackend(Backend backend)
{
    std::lock_guard<std::mutex> guard(g_mixerLock);
    g_mixerBackend = backend;
    g_mixerBackendChosen = true;
}

Backend CurrentBackend()
{
    {
        std::lock_guard<std::mutex> guard(g_mixerLock);
        if (g_mixerBackendChosen)
            return g_mixerBackend;
    }
    // Read without the lock, since this opens a file and asks the wave service.
    const Backend chosen = MixerBackendFromSettings();
    std::lock_guard<std::mutex> guard(g_mixerLock);
    // Checked again because another thread may have chosen meanwhile; its choice stands, and both
    // threads return the same back end.
    if (!g_mixerBackendChosen) {
        g_mixerBackend = chosen;
        g_mixerBackendChosen = true;
    }
    return g_mixerBackend;
}

void UseSimulatedMixer(const SimulatedMixerOptions& options)
{
    // The devices are replaced before the switch, so that a call reaching the simulation because
    // of this switch finds the new ones.
    SetSimulatedMixer(options);
    UseBackend(Backend::kSimulated);
}

}  // namespace platform::mixer

int platform::mixer::test::OpenMixerHandles()
{
    std::lock_guard<std::mutex> guard(g_mixerLock);
    return static_cast<int>(g_mixerHandles.size());
}

UINT mixerGetNumDevs()
{
    using namespace platform::mixer;
    return MixerBackendDevices().Count();
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT device, DWORD_PTR callback, DWORD_PTR, DWORD flags)
{
    using namespace platform::mixer;
    // Past this check the caller's handle is cleared, so a failed open leaves null there.
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    if (callback != 0)
        return MMSYSERR_NOTSUPPORTED;
    // With the handle flag an open handle names its device; any other value is taken as a device number.
    UINT target = 0;
    // The handle table is searched only with the handle flag, and a hit skips the device number
    // checks below.
    if ((flags & MIXER_OBJECTF_TYPEMASK) != MIXER_OBJECTF_HMIXER || !MixerHandleDevice(device, target)) {
        // Having no device at all is told apart from a wrong number: with one device, number 1
        // gives MMSYSERR_BADDEVICEID.
        if (MixerBackendDevices().Count() == 0)
            return MMSYSERR_NODRIVER;
        if (device >= MixerBackendDevices().Count())
            return MMSYSERR_BADDEVICEID;
        target = device;
    }
    // Asked after the argument checks, so a bad argument gets its own error even when a fault is
    // set.
    if (const MMRESULT fault = MixerBackendDevices().Fault(MixerCall::kOpen))
        return fault;
    // Taken only now, because the back end lookups above take the same lock and would deadlock
    // under it.
    std::lock_guard<std::mutex> guard(g_mixerLock);
    const uintptr_t handle = g_nextMixerHandle++;
    g_mixerHandles[handle] = target;
    *mixer = reinterpret_cast<HMIXER>(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    using namespace platform::mixer;
    std::lock_guard<std::mutex> guard(g_mixerLock);
    // erase gives the number of entries removed, so closing the same handle twice answers
    // MMSYSERR_INVALHANDLE the second time.
    return g_mixerHandles.erase(reinterpret_cast<uintptr_t>(mixer)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsA(UINT_PTR device, MIXERCAPSA* caps, UINT size)
{
    using namespace platform::mixer;
    if (!caps || size < sizeof(MIXERCAPSA))
        return MMSYSERR_INVALPARAM;
    UINT target = 0;
    // A device number, or an open handle in its place.
    if (!MixerHandleDevice(device, target)) {
        if (device >= MixerBackendDevices().Count())
            return MixerBackendDevices().Count() == 0 ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
        target = static_cast<UINT>(device);
    }
    if (const MMRESULT fault = MixerBackendDevices().Fault(MixerCall::kDevCaps))
        return fault;
    std::memset(caps, 0, sizeof *caps);
    caps->vDriverVersion = 0x0100;
    CopyMixerName(caps->szPname, sizeof caps->szPname, MixerBackendDevices().Name(target));
    // Counts the lines present at this moment; the number can change between calls.
    caps->cDestinations = static_cast<DWORD>(MixerBackendDevices().Destinations(target).size());
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags)
{
    using namespace platform::mixer;
    if (!line || line->cbStruct < sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    UINT device = 0;
    if (const MMRESULT rc = ResolveMixerObject(mixer, flags, device))
        return rc;
    // One copy serves the whole call, so an index checked against it stays valid even if a line
    // goes away meanwhile.
    const std::vector<LineModel> lines = MixerBackendDevices().Destinations(device);
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        if (line->dwDestination >= lines.size())
            return MMSYSERR_INVALPARAM;
        // Answered before the record is filled, so the caller's fields stay as they were.
        if (lines[line->dwDestination].infoError)
            return lines[line->dwDestination].infoError;
        FillMixerLine(*line, device, line->dwDestination, lines[line->dwDestination]);
        return MMSYSERR_NOERROR;
    case MIXER_GETLINEINFOF_LINEID:
        for (DWORD d = 0; d < lines.size(); ++d)
            if (lines[d].id == line->dwLineID) {
                if (lines[d].infoByIdError)
                    return lines[d].infoByIdError;
                FillMixerLine(*line, device, d, lines[d]);
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALLINE;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        // The first line of the type wins when several share it. The two per-line errors are not
        // consulted for this query.
        for (DWORD d = 0; d < lines.size(); ++d)
            if (lines[d].componentType == line->dwComponentType) {
                FillMixerLine(*line, device, d, lines[d]);
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALLINE;
    case MIXER_GETLINEINFOF_SOURCE:
        return MIXERR_INVALLINE;  // no mixer of the layer has source lines
    default:
        return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags)
{
    using namespace platform::mixer;
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || controls->cbmxctrl < sizeof(MIXERCONTROLA) ||
        !controls->pamxctrl)
        return MMSYSERR_INVALPARAM;
    UINT device = 0;
    if (const MMRESULT rc = ResolveMixerObject(mixer, flags, device))
        return rc;
    if (const MMRESULT fault = MixerBackendDevices().Fault(MixerCall::kLineControls))
        return fault;
    const std::vector<LineModel> lines = MixerBackendDevices().Destinations(device);
    // Records lie cbmxctrl bytes apart, not sizeof(MIXERCONTROLA): with cbmxctrl 160, record 1
    // starts at byte 160 and its first 148 bytes are filled.
    auto control = [&](DWORD index) {
        return reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<BYTE*>(controls->pamxctrl) +
                                                static_cast<size_t>(index) * controls->cbmxctrl);
    };
    const DWORD query = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
    // Handled before the line search because here dwLineID is a result, not an input.
    if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        const LineModel* line = nullptr;
        const ControlModel* found = nullptr;
        if (!FindMixerControl(lines, controls->dwControlID, line, found))
            return MIXERR_INVALCONTROL;
        controls->dwLineID = line->id;
        FillMixerControl(*control(0), *found);
        return MMSYSERR_NOERROR;
    }
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LineModel& l) { return l.id == controls->dwLineID; });
    if (line == lines.end())
        return MIXERR_INVALLINE;
    if (query == MIXER_GETLINECONTROLSF_ALL) {
        // The count must match exactly, as it is the caller's statement of how many records the
        // array holds: a line with mute and volume needs 2.
        if (controls->cControls != line->controls.size())
            return MMSYSERR_INVALPARAM;
        for (DWORD i = 0; i < line->controls.size(); ++i)
            FillMixerControl(*control(i), line->controls[i]);
        return MMSYSERR_NOERROR;
    }
    // Fills one record, the first control of that type, and does not look at cControls.
    if (query == MIXER_GETLINECONTROLSF_ONEBYTYPE) {
        for (const ControlModel& c : line->controls)
            if (c.type == controls->dwControlType) {
                FillMixerControl(*control(0), c);
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALCONTROL;
    }
    // Reached only with a known line, so an unknown query with a wrong line id answers
    // MIXERR_INVALLINE instead.
    return MMSYSERR_INVALFLAG;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    using namespace platform::mixer;
    UINT device = 0;
    if (const MMRESULT rc = ResolveMixerObject(mixer, flags, device))
        return rc;
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    DWORD channels = 0;
    if (const MMRESULT rc = CheckMixerDetails(device, details, channels))
        return rc;
    if (const MMRESULT fault = MixerBackendDevices().Fault(MixerCall::kGetDetails))
        return fault;
    std::vector<DWORD> values;
    // Collected in a local vector first, so a failure halfway through the channels leaves the
    // caller's buffer unchanged.
    if (const MMRESULT rc = MixerBackendDevices().GetValues(device, details->dwControlID, values))
        return rc;
    // A uniform read gives the first channel's value.
    for (DWORD c = 0; c < details->cChannels; ++c)
        MixerValueAt(details, c) = c < values.size() ? values[c] : 0;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    using namespace platform::mixer;
    UINT device = 0;
    if (const MMRESULT rc = ResolveMixerObject(mixer, flags, device))
        return rc;
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    DWORD channels = 0;
    if (const MMRESULT rc = CheckMixerDetails(device, details, channels))
        return rc;
    if (const MMRESULT fault = MixerBackendDevices().Fault(MixerCall::kSetDetails))
        return fault;
    // A uniform write sets every channel.
    std::vector<DWORD> values(channels);
    // One value of 0x4000 on a stereo line becomes {0x4000, 0x4000}. Otherwise CheckMixerDetails
    // has made sure that the caller states one value for each channel.
    for (DWORD c = 0; c < channels; ++c)
        values[c] = MixerValueAt(details, details->cChannels == 1 ? 0 : c);
    // The back end looks the control up again, so a line that went away since the check can still
    // give an error here.
    return MixerBackendDevices().SetValues(device, details->dwControlID, values);
}
