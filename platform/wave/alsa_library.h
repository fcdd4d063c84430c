// libasound for the wave and mixer services: loaded on first use, with ALSA's own error printing (which
// would write its lines to stderr) sent to the debugger output, so that a machine without a sound card
// shows only the layer's own word on it.
#pragma once

namespace platform::wave {

// True when libasound is loaded (loading it on the first call) and its error printing is ours.
bool AlsaReady();

}  // namespace platform::wave
