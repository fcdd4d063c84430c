// The ALSA functions of wave output and input, loaded with libasound when the first real sound device
// is opened (platform/loader/lazy_symbols.h); the simulated devices never load it. Included after
// <alsa/asoundlib.h>.
#pragma once

#include <alsa/asoundlib.h>

#include "platform/loader/lazy_symbols.h"

#define snd_lib_error_set_handler ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_lib_error_set_handler)
#define snd_pcm_close ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_close)
#define snd_pcm_delay ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_delay)
#define snd_pcm_drop ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_drop)
#define snd_pcm_open ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_open)
#define snd_pcm_pause ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_pause)
#define snd_pcm_prepare ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_prepare)
#define snd_pcm_readi ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_readi)
#define snd_pcm_recover ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_recover)
#define snd_pcm_set_params ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_set_params)
#define snd_pcm_start ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_start)
#define snd_pcm_state ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_state)
#define snd_pcm_writei ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_pcm_writei)
#define snd_strerror ORVELLA_LAZY(ORVELLA_ASOUND_SONAME, snd_strerror)
