/*
 * Loads libasound on demand and routes its error messages to the debugger output. AlsaReady has to
 * succeed before other ALSA calls are made.
 */
#include "platform/wave/alsa_library.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/debug/debug.h"
#include "platform/wave/alsa_functions.h"

namespace platform::wave {

namespace {

// One line of ALSA's as it would have printed it: where, what, and the error's text.
void AlsaErrorToDebugOutput(const char* file, int line, const char* function, int error, const char* format, ...)
{
    // Longer messages are cut to 511 characters; vsnprintf still ends them with a null.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::string text = std::string("alsa: ") + (file ? file : "?") + ":" + std::to_string(line) + ":(" +
                       (function ? function : "?") + ") " + message;
    if (error != 0)
        text += std::string(": ") + snd_strerror(error);
    OutputDebugStringA((text + "\n").c_str());
}

}  // namespace

bool AlsaReady()
{
    if (!lazy::Available(ORVELLA_ASOUND_SONAME))
        return false;
    static std::once_flag quiet;
    // Runs only after the library is available, since the setter comes from it. A failed load
    // leaves the flag unused, so a later call can still install the handler.
    std::call_once(quiet, [] { snd_lib_error_set_handler(AlsaErrorToDebugOutput); });
    return true;
}

}  // namespace platform::wave
