// Inside the mixer service: what a back end offers to the mixer* calls above it. Lines are destination
// lines; a line id and a control id are the back end's own and stay the same while the device lives.
#pragma once

#include <string>
#include <vector>

#include "platform/mixer/mixer.h"

namespace platform::mixer {

struct ControlModel {
    DWORD id = 0;
    DWORD type = 0;
    DWORD flags = 0;
    std::string name;
    DWORD minimum = 0;
    DWORD maximum = 0;
    DWORD steps = 0;
};

struct LineModel {
    DWORD id = 0;
    DWORD componentType = 0;
    DWORD channels = 0;
    std::string name;
    std::vector<ControlModel> controls;
    MMRESULT infoError = 0;      // answered by a query by destination index
    MMRESULT infoByIdError = 0;  // answered by a query by line id
};

enum class MixerCall { kOpen, kDevCaps, kLineControls, kGetDetails, kSetDetails };

class MixerDevices {
public:
    virtual ~MixerDevices() = default;
    virtual UINT Count() = 0;
    virtual std::string Name(UINT device) = 0;
    // The destination lines the device has now, in destination order.
    virtual std::vector<LineModel> Destinations(UINT device) = 0;
    // One value per channel of the control's line.
    virtual MMRESULT GetValues(UINT device, DWORD controlId, std::vector<DWORD>& values) = 0;
    virtual MMRESULT SetValues(UINT device, DWORD controlId, const std::vector<DWORD>& values) = 0;
    // An error to answer instead of doing the call; 0 does it.
    virtual MMRESULT Fault(MixerCall) { return MMSYSERR_NOERROR; }
};

MixerDevices& AlsaMixerDevices();
MixerDevices& SimulatedMixerDevices();
// Replaces the simulated devices and faults.
void SetSimulatedMixer(const SimulatedMixerOptions& options);

}  // namespace platform::mixer
