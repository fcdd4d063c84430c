// The simulated mixer: the devices and lines a test describes, their volumes kept per channel, and the
// faults it asks for. Line n of a device has the line id n, its mute switch the control id 2n and its
// volume control 2n + 1, whether or not other lines are present.
#include <mutex>

#include "platform/mixer/mixer_backend.h"

namespace platform::mixer {
namespace {

// The lock guards everything here. mutes runs parallel to the devices and lines in options, so
// whatever changes options must call FitSimulatedState before it releases the lock.
struct SimulatedState {
    std::mutex lock;
    SimulatedMixerOptions options;
    std::vector<std::vector<DWORD>> mutes;  // [device][line]
};

SimulatedState& SimulatedMixerState()
{
    // Created on first use and not deleted, so it stays usable while static objects are destroyed.
    static auto* state = new SimulatedState;
    return *state;
}

constexpr DWORD kSimulatedVolumeMaximum = 65535;

// The line behind a control id and whether the id names its volume (else its mute switch); null when the
// device, line or control is not there now.
SimulatedMixerLine* FindSimulatedControl(SimulatedState& s, UINT device, DWORD controlId, bool& isVolume)
{
    if (device >= s.options.devices.size())
        return nullptr;
    auto& lines = s.options.devices[device].lines;
    const DWORD index = controlId / 2;
    isVolume = controlId % 2 == 1;
    if (index >= lines.size() || !lines[index].present)
        return nullptr;
    SimulatedMixerLine& line = lines[index];
    // The pointer leads into options, so it is good only while the caller keeps the lock; a later
    // change of the line list can move the lines.
    return (isVolume ? line.hasVolume : line.hasMute) ? &line : nullptr;
}

// Brings the mute table and the channel volumes to the shape of options; the caller holds the
// lock. Values already there survive, new lines start unmuted, and surplus entries are cut from
// the end.
void FitSimulatedState(SimulatedState& s)
{
    s.mutes.resize(s.options.devices.size());
    for (size_t d = 0; d < s.options.devices.size(); ++d) {
        s.mutes[d].resize(s.options.devices[d].lines.size(), 0);
        // A list shorter than the channel count is filled up with its first volume: {40000} on a
        // line with 2 channels becomes {40000, 40000}, and an empty list becomes {0, 0}.
        for (SimulatedMixerLine& line : s.options.devices[d].lines)
            line.volume.resize(line.channels, line.volume.empty() ? 0 : line.volume.front());
    }
}

// Has no data of its own. Each method holds the shared lock while it runs, and std::mutex is not
// recursive, so the methods must not call one another.
class SimulatedMixer : public MixerDevices {
public:
    UINT Count() override
    {
        std::lock_guard<std::mutex> guard(SimulatedMixerState().lock);
        return static_cast<UINT>(SimulatedMixerState().options.devices.size());
    }

    std::string Name(UINT device) override
    {
        std::lock_guard<std::mutex> guard(SimulatedMixerState().lock);
        const auto& devices = SimulatedMixerState().options.devices;
        return device < devices.size() ? devices[device].name : std::string();
    }

    std::vector<LineModel> Destinations(UINT device) override
    {
        std::lock_guard<std::mutex> guard(SimulatedMixerState().lock);
        std::vector<LineModel> out;
        const auto& devices = SimulatedMixerState().options.devices;
        if (device >= devices.size())
            return out;
        const auto& lines = devices[device].lines;
        for (DWORD n = 0; n < lines.size(); ++n) {
            const SimulatedMixerLine& line = lines[n];
            if (!line.present)
                continue;
            LineModel model;
            model.id = n;
            model.componentType = line.componentType;
            model.channels = line.channels;
            model.name = line.name;
            model.infoError = line.lineInfoError;
            model.infoByIdError = line.lineInfoByIdError;
            if (line.hasMute) {
                ControlModel mute;
                mute.id = 2 * n;
                mute.type = MIXERCONTROL_CONTROLTYPE_MUTE;
                // Uniform, as a line keeps one mute value for all its channels.
                mute.flags = MIXERCONTROL_CONTROLF_UNIFORM;
                mute.name = "Mute";
                mute.maximum = 1;
                mute.steps = 1;
                model.controls.push_back(mute);
            }
            if (line.hasVolume) {
                ControlModel volume;
                volume.id = 2 * n + 1;
                volume.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
                volume.flags = line.volumeDisabled ? MIXERCONTROL_CONTROLF_DISABLED : 0;
                volume.name = "Volume";
                volume.maximum = kSimulatedVolumeMaximum;
                volume.steps = kSimulatedVolumeMaximum;
                model.controls.push_back(volume);
            }
            out.push_back(model);
        }
        return out;
    }

    MMRESULT GetValues(UINT device, DWORD controlId, std::vector<DWORD>& values) override
    {
        SimulatedState& s = SimulatedMixerState();
        std::lock_guard<std::mutex> guard(s.lock);
        bool isVolume = false;
        SimulatedMixerLine* line = FindSimulatedControl(s, device, controlId, isVolume);
        if (!line)
            return MIXERR_INVALCONTROL;
        // mutes needs no bounds check, because FindSimulatedControl has checked device and line
        // against options, which has the same shape.
        if (isVolume)
            values = line->volume;
        else
            values.assign(line->channels, s.mutes[device][controlId / 2]);
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetValues(UINT device, DWORD controlId, const std::vector<DWORD>& values) override
    {
        SimulatedState& s = SimulatedMixerState();
        std::lock_guard<std::mutex> guard(s.lock);
        bool isVolume = false;
        SimulatedMixerLine* line = FindSimulatedControl(s, device, controlId, isVolume);
        if (!line)
            return MIXERR_INVALCONTROL;
        const DWORD maximum = isVolume ? kSimulatedVolumeMaximum : 1;
        // All values are checked before the first is stored, so a rejected call changes nothing.
        for (DWORD value : values)
            if (value > maximum)
                return MIXERR_INVALVALUE;
        // With fewer values than channels, the remaining channels keep theirs: {100} written over
        // {5, 6} gives {100, 6}. For a mute switch the first value sets the whole line, and an
        // empty list changes nothing.
        if (isVolume)
            for (size_t c = 0; c < line->volume.size() && c < values.size(); ++c)
                line->volume[c] = values[c];
        else if (!values.empty())
            s.mutes[device][controlId / 2] = values.front();
        return MMSYSERR_NOERROR;
    }

    // The other methods do not consult these codes, so a fault takes effect only where the caller
    // asks for it here.
    MMRESULT Fault(MixerCall call) override
    {
        std::lock_guard<std::mutex> guard(SimulatedMixerState().lock);
        const SimulatedMixerOptions& o = SimulatedMixerState().options;
        switch (call) {
        case MixerCall::kOpen:
            return o.openError;
        case MixerCall::kDevCaps:
            return o.devCapsError;
        case MixerCall::kLineControls:
            return o.lineControlsError;
        case MixerCall::kGetDetails:
            return o.getDetailsError;
        case MixerCall::kSetDetails:
            return o.setDetailsError;
        }
        return MMSYSERR_NOERROR;
    }
};

}  // namespace

MixerDevices& SimulatedMixerDevices()
{
    static auto* devices = new SimulatedMixer;
    return *devices;
}

void SetSimulatedMixer(const SimulatedMixerOptions& options)
{
    SimulatedState& s = SimulatedMixerState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.options = options;
    // Emptied first, so that FitSimulatedState starts every line unmuted instead of keeping the
    // switches of the previous options.
    s.mutes.clear();
    FitSimulatedState(s);
}

}  // namespace platform::mixer

void platform::mixer::test::UpdateSimulatedMixer(const std::function<void(SimulatedMixerOptions&)>& change)
{
    SimulatedState& s = SimulatedMixerState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Runs under the lock, so the callback must work on its argument alone: a call to another
    // mixer function would lock the same mutex again.
    change(s.options);
    FitSimulatedState(s);
}

platform::mixer::SimulatedMixerOptions platform::mixer::test::SimulatedMixer()
{
    SimulatedState& s = SimulatedMixerState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.options;
}
