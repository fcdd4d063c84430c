// The ALSA simple-mixer functions of the mixer service, loaded with libasound when the ALSA mixer is first
// asked (platform/loader/lazy_symbols.h); the simulated mixer never loads it. Included after
// <alsa/asoundlib.h>.
#pragma once

#include <alsa/asoundlib.h>

#include "platform/loader/lazy_symbols.h"

// Turns the plain snd_mixer_* names into lookups in libasound, so that the mixer code reads as if
// it called the library directly. The ALSA header has to be read first, or the macros would
// rewrite its declarations. A name inside its own expansion is not expanded again, which is why
// each macro can pass on the name it replaces.
#define snd_mixer_attach ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_attach)
#define snd_mixer_close ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_close)
#define snd_mixer_find_selem ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_find_selem)
#define snd_mixer_load ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_load)
#define snd_mixer_open ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_open)
#define snd_mixer_selem_get_playback_volume ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_get_playback_volume)
// The macros take no parameters, so just the name is replaced and the call's arguments stay as
// written. An ALSA function newly used by the mixer needs its own entry here to be loaded the same
// way.
#define snd_mixer_selem_get_playback_volume_range \
    ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_get_playback_volume_range)
#define snd_mixer_selem_has_playback_volume ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_has_playback_volume)
#define snd_mixer_selem_id_free ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_id_free)
#define snd_mixer_selem_id_malloc ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_id_malloc)
#define snd_mixer_selem_id_set_index ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_id_set_index)
#define snd_mixer_selem_id_set_name ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_id_set_name)
#define snd_mixer_selem_is_playback_mono ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_is_playback_mono)
#define snd_mixer_selem_register ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_register)
#define snd_mixer_selem_set_playback_volume ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_mixer_selem_set_playback_volume)
