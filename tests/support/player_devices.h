// The player's outside world for a test: the manual clock (the player's busy waits advance it), fresh
// input state, and the simulated sound device and mixer with the mixer volume's remembered state reset.
#pragma once

#include "app/controller/mixer_volume.h"
#include "app/controller/player_command_window.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/mixer/mixer.h"
#include "platform/wave/wave.h"

namespace test_support {

inline void UseSimulatedPlayerDevices(const platform::wave::SimulatedWaveOutOptions& waveOptions = {})
{
    platform::clock::UseManualClock();
    platform::input::ResetInputState();
    platform::wave::UseSimulatedWaveOut(waveOptions);
    platform::mixer::UseSimulatedMixer();
    CMixerVolume::ResetProcessState();
    CPlayerCommandWnd::SetBusyWait([](DWORD ms) { platform::clock::Advance(ms); });
}

}  // namespace test_support
