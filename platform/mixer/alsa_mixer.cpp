// The ALSA mixer: one device, the "default" control device, whose speakers line is the first simple
// element of "Master", "Speaker" and "PCM" with a playback volume. The element is looked up again at
// every call, so a card that goes away takes the line with it. Volumes scale linearly from the element's
// range to 0-65535.
#include <alsa/asoundlib.h>

#include <memory>

#include "platform/mixer/alsa_mixer_functions.h"
#include "platform/mixer/mixer_backend.h"
#include "platform/wave/alsa_library.h"

namespace platform::mixer {
namespace {

// Offers the sound card's playback volume through the MixerDevices interface. Destinations,
// GetValues and SetValues each begin with FindAlsaSpeakers, which opens a mixer of their own, and
// the AlsaSpeakers record closes it when the call returns. Reads go through AlsaToUnits and writes
// through AlsaFromUnits, against the range found in that same call. Only the device count is kept
// between calls.
constexpr DWORD kSpeakersLineId = 0;
constexpr DWORD kVolumeControlId = 1;
constexpr DWORD kAlsaUnitMaximum = 65535;

struct AlsaMixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using AlsaMixerHandle = std::unique_ptr<snd_mixer_t, AlsaMixerCloser>;

// The element belongs to the mixer, so it is valid only while this record holds the mixer open.
struct AlsaSpeakers {
    AlsaMixerHandle mixer;
    snd_mixer_elem_t* element = nullptr;
    const char* name = nullptr;
    long minimum = 0;
    long maximum = 0;
    DWORD channels = 0;
};

bool FindAlsaSpeakers(AlsaSpeakers& out)
{
    // Comes before the first snd_ call, since those functions are loaded from libasound at run
    // time.
    if (!wave::AlsaReady())
        return false;
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0)
        return false;
    // Ownership is taken at once, so the early returns below close the mixer too.
    out.mixer.reset(raw);
    // The order matters: loading creates the elements, and needs an attached device and the
    // registered simple-element class.
    if (snd_mixer_attach(raw, "default") < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0 ||
        snd_mixer_load(raw) < 0)
        return false;
    snd_mixer_selem_id_t* id = nullptr;
    if (snd_mixer_selem_id_malloc(&id) < 0)
        return false;
    // An element without a playback volume is passed over, so a "Master" with just a switch leaves
    // the choice to "Speaker".
    for (const char* name : {"Master", "Speaker", "PCM"}) {
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_elem_t* element = snd_mixer_find_selem(raw, id);
        if (element && snd_mixer_selem_has_playback_volume(element)) {
            out.element = element;
            out.name = name;
            break;
        }
    }
    // Freed before the checks below, so that success and failure both release it.
    snd_mixer_selem_id_free(id);
    // An empty range is refused because AlsaToUnits divides by its span.
    if (!out.element || snd_mixer_selem_get_playback_volume_range(out.element, &out.minimum, &out.maximum) < 0 ||
        out.maximum <= out.minimum)
        return false;
    out.channels = snd_mixer_selem_is_playback_mono(out.element) ? 1 : 2;
    return true;
}

// Adding half the span rounds to nearest: in a range of 0 to 87, 50 gives (3276750 + 43) / 87 =
// 37664.
DWORD AlsaToUnits(const AlsaSpeakers& s, long value)
{
    const long span = s.maximum - s.minimum;
    const long long scaled = (static_cast<long long>(value - s.minimum) * kAlsaUnitMaximum + span / 2) / span;
    return static_cast<DWORD>(scaled < 0 ? 0 : scaled > kAlsaUnitMaximum ? kAlsaUnitMaximum : scaled);
}

// Rounds the same way back: 37664 in a range of 0 to 87 gives (3276768 + 32767) / 65535 = 50.
long AlsaFromUnits(const AlsaSpeakers& s, DWORD units)
{
    const long long span = s.maximum - s.minimum;
    const long long clamped = units > kAlsaUnitMaximum ? kAlsaUnitMaximum : units;
    return static_cast<long>(s.minimum + (clamped * span + kAlsaUnitMaximum / 2) / kAlsaUnitMaximum);
}

// Indexed by channel number; FindAlsaSpeakers reports at most 2 channels, which keeps the index
// inside.
const snd_mixer_selem_channel_id_t kAlsaMixerChannels[] = {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT};

class AlsaMixer : public MixerDevices {
public:
    UINT Count() override
    {
        // Whether the machine has a mixer is asked once, as the wave device's presence is.
        // Without libasound the machine has no mixer the layer can reach.
        if (!wave::AlsaReady())
            return 0;
        // The first result stays for the life of the process, so a card attached later does not
        // raise a count of 0.
        static const UINT count = [] {
            snd_mixer_t* raw = nullptr;
            if (snd_mixer_open(&raw, 0) < 0)
                return 0u;
            AlsaMixerHandle mixer(raw);
            return snd_mixer_attach(raw, "default") < 0 ? 0u : 1u;
        }();
        return count;
    }

    std::string Name(UINT) override { return "ALSA default"; }

    std::vector<LineModel> Destinations(UINT) override
    {
        AlsaSpeakers speakers;
        if (!FindAlsaSpeakers(speakers))
            return {};
        LineModel line;
        line.id = kSpeakersLineId;
        line.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        line.channels = speakers.channels;
        line.name = speakers.name;
        ControlModel volume;
        volume.id = kVolumeControlId;
        volume.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
        volume.name = std::string(speakers.name) + " Volume";
        volume.maximum = kAlsaUnitMaximum;
        // One step per raw level: a range of 0 to 87 gives 87.
        volume.steps = static_cast<DWORD>(speakers.maximum - speakers.minimum);
        line.controls.push_back(volume);
        return {line};
    }

    MMRESULT GetValues(UINT, DWORD controlId, std::vector<DWORD>& values) override
    {
        AlsaSpeakers speakers;
        if (controlId != kVolumeControlId || !FindAlsaSpeakers(speakers))
            return MIXERR_INVALCONTROL;
        values.clear();
        for (DWORD c = 0; c < speakers.channels; ++c) {
            long value = 0;
            if (snd_mixer_selem_get_playback_volume(speakers.element, kAlsaMixerChannels[c], &value) < 0)
                return MMSYSERR_ERROR;
            values.push_back(AlsaToUnits(speakers, value));
        }
        return MMSYSERR_NOERROR;
    }

    // Channels are written in turn, so a failure on the right one leaves the left one changed.
    // Channels beyond the end of values keep their level.
    MMRESULT SetValues(UINT, DWORD controlId, const std::vector<DWORD>& values) override
    {
        AlsaSpeakers speakers;
        if (controlId != kVolumeControlId || !FindAlsaSpeakers(speakers))
            return MIXERR_INVALCONTROL;
        for (DWORD c = 0; c < speakers.channels && c < values.size(); ++c)
            if (snd_mixer_selem_set_playback_volume(speakers.element, kAlsaMixerChannels[c], AlsaFromUnits(speakers, values[c])) < 0)
                return MMSYSERR_ERROR;
        return MMSYSERR_NOERROR;
    }
};

}  // namespace

MixerDevices& AlsaMixerDevices()
{
    static auto* devices = new AlsaMixer;
    return *devices;
}

}  // namespace platform::mixer
