// The speakers' master volume through the audio mixer: the volume control of the first destination line
// whose component type is speakers. Mixer errors are shown at once in message boxes without an owner.
// One mixer handle and one speakers-seen flag serve the whole process. GUI thread only.
#pragma once

#include "platform/types.h"

class CMixerVolume {
public:
    // Opens mixer 0; without a mixer every operation does nothing.
    CMixerVolume();
    CMixerVolume(const CMixerVolume&) = delete;
    CMixerVolume& operator=(const CMixerVolume&) = delete;

    // The mixer's close result; 0 when it is not open.
    UINT Close();
    // 0 to 65535; -1 without a speakers line or a readable volume; 0 without a mixer.
    int GetSpeakerVolume(UINT mixerId);
    void SetSpeakerVolume(int volume, UINT mixerId);

    // For tests that start a fresh process's state: no handle, the speakers never seen.
    static void ResetProcessState();

private:
    bool OpenMixer();
    // The line id of the first speakers destination; false when there is none.
    bool FindSpeakersLine(UINT mixerId, DWORD& lineId);
    // The volume control of the line and the line's channel count; false (after its message) when the
    // line has none that can be used.
    bool FindVolumeControl(UINT mixerId, DWORD lineId, DWORD& controlId, DWORD& channels, DWORD& items);
    bool ReadDetails(UINT mixerId, DWORD controlId, DWORD channels, DWORD items, DWORD*& values);

    int mixerCount_ = 0;
};
