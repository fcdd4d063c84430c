/*
 * Finds a mixer's speakers line, then the volume control on that line, and reads or writes the
 * control's value. Reading and writing share the path FindSpeakersLine, FindVolumeControl,
 * ReadDetails, and each call walks it afresh, so no line or control id is kept between calls. The
 * lookups address the mixer by its id; the process-wide handle is only opened and closed here.
 * Each object's device count, taken at construction, decides whether reading and writing do
 * anything.
 */
#include "app/controller/mixer_volume.h"

#include <cstdio>
#include <memory>
#include <new>

#include "platform/mfc/application.h"
#include "platform/mfc/cstring.h"
#include "platform/mixer/mixer.h"
#include "platform/shell/shell.h"

namespace {

constexpr UINT kMixerOpenFailedString = 58069;
constexpr UINT kOutOfMemoryString = 58071;
constexpr UINT kNoVolumeControlString = 58072;
// "(ctrlid=%.08Xh) は無効です"
constexpr char kControlDisabledFormat[] = "(ctrlid=%.08Xh) \x82\xcd\x96\xb3\x8c\xf8\x82\xc5\x82\xb7";
// "スピーカーのオーディオミキサーラインにエラーがあります。 コンポーネントが見つかりません"
constexpr char kSpeakersMissingText[] =
    "\x83\x58\x83\x73\x81\x5b\x83\x4a\x81\x5b\x82\xcc\x83\x49\x81\x5b\x83\x66\x83\x42\x83\x49\x83\x7e\x83\x4c\x83"
    "\x54\x81\x5b\x83\x89\x83\x43\x83\x93\x82\xc9\x83\x47\x83\x89\x81\x5b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7"
    "\x81\x42\x20\x83\x52\x83\x93\x83\x7c\x81\x5b\x83\x6c\x83\x93\x83\x67\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8"
    "\x82\xdc\x82\xb9\x82\xf1";

// Non-null means open: the constructor puts null back after a failed open, and both closing paths
// clear it, so a handle is not closed twice.
HMIXER g_mixerHandle = nullptr;
int g_speakersSeen = 0;
char g_mixerErrorText[256];

// The mixer functions take either a handle or a device id in the same parameter. The id is widened
// to pointer size first, and calls that use this must pass MIXER_OBJECTF_MIXER so that the value
// is read as an id.
HMIXEROBJ MixerObject(UINT mixerId) { return reinterpret_cast<HMIXEROBJ>(static_cast<uintptr_t>(mixerId)); }

// The details record of one channel (uniform) of a control's values.
MIXERCONTROLDETAILS UniformDetails(DWORD controlId, DWORD items, DWORD* values)
{
    // One channel means uniform: a value read stands for the whole control, and a value written
    // goes to all its channels alike. The record only points at `values`, which must outlive the
    // mixer call that uses it. A plain DWORD array serves because MIXERCONTROLDETAILS_UNSIGNED
    // holds a single DWORD.
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cMultipleItems = items;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = values;
    return details;
}

void ShowMixerText(const char* text) { MessageBoxA(nullptr, text, nullptr, MB_OK); }

void ShowMixerString(UINT id)
{
    CString text;
    text.LoadString(id);
    ShowMixerText(text);
}

template <typename... Args>
void ShowMixerError(const char* format, Args... args)
{
    // snprintf cuts a text longer than 255 characters and still terminates it. The buffer is
    // shared, so each error overwrites the one before.
    std::snprintf(g_mixerErrorText, sizeof g_mixerErrorText, format, args...);
    ShowMixerText(g_mixerErrorText);
}

}  // namespace

CMixerVolume::CMixerVolume()
{
    if (!OpenMixer())
        g_mixerHandle = nullptr;
}

void CMixerVolume::ResetProcessState()
{
    if (g_mixerHandle)
        mixerClose(g_mixerHandle);
    g_mixerHandle = nullptr;
    g_speakersSeen = 0;
}

// Stores the device count before trying to open. If devices exist but the open fails, the count
// stays above zero, and reading and writing by id still go ahead.
bool CMixerVolume::OpenMixer()
{
    mixerCount_ = static_cast<int>(mixerGetNumDevs());
    if (mixerCount_ == 0)
        return false;
    if (mixerOpen(&g_mixerHandle, 0, 0, 0, MIXER_OBJECTF_HMIXER) != MMSYSERR_NOERROR) {
        ShowMixerString(kMixerOpenFailedString);
        return false;
    }
    return true;
}

UINT CMixerVolume::Close()
{
    if (!g_mixerHandle)
        return 0;
    // The handle is cleared whatever mixerClose returns, so a second call returns 0 without
    // touching the mixer.
    const UINT result = mixerClose(g_mixerHandle);
    g_mixerHandle = nullptr;
    return result;
}

// Walks the destinations in index order and stops at the first speakers line; `lineId` is written
// only then.
bool CMixerVolume::FindSpeakersLine(UINT mixerId, DWORD& lineId)
{
    MIXERCAPSA caps{};
    if (mixerGetDevCaps(mixerId, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return false;
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        const MMRESULT rc = mixerGetLineInfo(MixerObject(mixerId), &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION);
        if (rc != MMSYSERR_NOERROR) {
            ShowMixerError("mixerGetLineInfo(dst=%u) failed.  rc=%u!", d, rc);
            // One destination that can't be queried doesn't end the search: with three
            // destinations and an error on 0, the message is shown and 1 and 2 are still tried.
            continue;
        }
        if (line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) {
            lineId = line.dwLineID;
            return true;
        }
    }
    return false;
}

// Works in two queries: the first tells how many controls the line has, the second fills an array
// of exactly that size. The out parameters are written only on success, so a caller must not use
// them after false.
bool CMixerVolume::FindVolumeControl(UINT mixerId, DWORD lineId, DWORD& controlId, DWORD& channels, DWORD& items)
{
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwLineID = lineId;
    MMRESULT rc = mixerGetLineInfo(MixerObject(mixerId), &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_LINEID);
    if (rc != MMSYSERR_NOERROR) {
        ShowMixerError("mixerGetLineInfo(lineid=%.08Xh) failed.  rc=%u!", lineId, rc);
        return false;
    }
    // A line without controls is refused quietly, before an empty array would be allocated and
    // queried.
    if (line.cControls == 0)
        return false;
    std::unique_ptr<MIXERCONTROLA[]> controls(new (std::nothrow) MIXERCONTROLA[line.cControls]);
    if (!controls) {
        ShowMixerString(kOutOfMemoryString);
        return false;
    }
    MIXERLINECONTROLSA query{};
    query.cbStruct = sizeof query;
    query.dwLineID = lineId;
    query.cControls = line.cControls;
    // The mixer steps through the array by this size, so it must match the element type allocated
    // above.
    query.cbmxctrl = sizeof(MIXERCONTROLA);
    query.pamxctrl = controls.get();
    rc = mixerGetLineControls(MixerObject(mixerId), &query, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ALL);
    if (rc != MMSYSERR_NOERROR) {
        ShowMixerError("mixerGetLineControls(ctrlid=%.08Xh) failed.  rc=%u!", lineId, rc);
        return false;
    }
    const MIXERCONTROLA* volume = nullptr;
    // The loop ends at the first volume control found, so a later one on the same line is ignored.
    for (DWORD i = 0; i < line.cControls && !volume; ++i)
        if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
            volume = &controls[i];
    if (!volume) {
        ShowMixerString(kNoVolumeControlString);
        return false;
    }
    if (volume->fdwControl & MIXERCONTROL_CONTROLF_DISABLED) {
        ShowMixerError(kControlDisabledFormat, volume->dwControlID);
        return false;
    }
    controlId = volume->dwControlID;
    channels = line.cChannels;
    // Zero marks a control with a single value per channel; ReadDetails and UniformDetails both
    // rely on that.
    items = (volume->fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? volume->cMultipleItems : 0;
    return true;
}

// Reads the control's values, one channel (uniform); `values` is owned by the caller afterwards.
bool CMixerVolume::ReadDetails(UINT mixerId, DWORD controlId, DWORD channels, DWORD items, DWORD*& values)
{
    // A control with multiple items gets room for all channels, though only one is asked for: 2
    // channels of 3 items give 6 values, while items of 0 gives 1. The trailing parentheses below
    // zero the array.
    const size_t count = static_cast<size_t>(items ? channels * items : 1);
    values = new (std::nothrow) DWORD[count]();
    if (!values) {
        ShowMixerString(kOutOfMemoryString);
        return false;
    }
    // The array stays allocated even when this read fails, so the caller deletes it on both
    // outcomes; after a failed allocation it is null, which delete[] accepts.
    MIXERCONTROLDETAILS details = UniformDetails(controlId, items, values);
    return mixerGetControlDetails(MixerObject(mixerId), &details, MIXER_OBJECTF_MIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

int CMixerVolume::GetSpeakerVolume(UINT mixerId)
{
    if (mixerCount_ == 0)
        return 0;
    DWORD lineId = 0, controlId = 0, channels = 0, items = 0;
    if (!FindSpeakersLine(mixerId, lineId) || !FindVolumeControl(mixerId, lineId, controlId, channels, items))
        return -1;
    DWORD* values = nullptr;
    const bool read = ReadDetails(mixerId, controlId, channels, items, values);
    // The first value stands for the volume. It must be copied out before the array is deleted.
    const int volume = read ? static_cast<int>(values[0]) : -1;
    delete[] values;
    return volume;
}

void CMixerVolume::SetSpeakerVolume(int volume, UINT mixerId)
{
    if (mixerCount_ == 0)
        return;
    DWORD lineId = 0;
    if (!FindSpeakersLine(mixerId, lineId)) {
        // The line was there at the last write: say once that it is gone.
        if (g_speakersSeen) {
            // Cleared before the box opens, because a message box dispatches messages while it
            // waits: a volume write arriving meanwhile finds 0 and shows no second box.
            g_speakersSeen = 0;
            AfxMessageBox(kSpeakersMissingText, MB_OK);
        }
        g_speakersSeen = 0;
        return;
    }
    DWORD controlId = 0, channels = 0, items = 0;
    if (FindVolumeControl(mixerId, lineId, controlId, channels, items)) {
        DWORD* values = nullptr;
        if (ReadDetails(mixerId, controlId, channels, items, values)) {
            // The values were read first so that only the first one changes and further items are
            // written back as they were. The volume is not clamped here, so it must already be in
            // the control's range.
            values[0] = static_cast<DWORD>(volume);
            MIXERCONTROLDETAILS details = UniformDetails(controlId, items, values);
            const MMRESULT rc =
                mixerSetControlDetails(MixerObject(mixerId), &details, MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE);
            if (rc != MMSYSERR_NOERROR)
                ShowMixerError("mixerSetControlDetails(ctrlid=%.08Xh) failed.  rc=%u!", controlId, rc);
        }
        delete[] values;
    }
    // Reached whenever the speakers line was found, even if its control could not be read or
    // written, because the flag records the line and not the success of the write.
    g_speakersSeen = 1;
}
