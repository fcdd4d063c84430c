// MCI command strings: whether the wave audio device can play, by the wave back end's devices.
#include <gtest/gtest.h>

#include <string>

#include "platform/mci/mci.h"
#include "platform/wave/wave.h"

namespace {

// Sends MCI command strings to mciSendString and compares the result code and the answer text with
// a table, choosing the number of wave devices through the simulated back end. Each row installs
// its back end first, because the answer depends on it.
TEST(MciString, WaveAudioCanPlayWhenTheBackEndHasADevice)
{
    struct Case {
        const char* command;
        UINT devices;
        UINT answerSize;
        MCIERROR result;
        const char* answer;
    };
    // The size counts the terminator: "true" needs 5 bytes, so 4 overflows and leaves an empty
    // answer, while 5 just fits.
    const Case table[] = {
        {"capability waveaudio can play", 1, 256, 0, "true"},
        {"capability waveaudio can play", 0, 256, 0, "false"},
        {"  CAPABILITY  WaveAudio Can  Play ", 2, 256, 0, "true"},
        {"capability waveaudio can play", 1, 4, MCIERR_PARAM_OVERFLOW, ""},
        {"capability waveaudio can play", 1, 5, 0, "true"},
        {"capability waveaudio can record", 1, 256, MCIERR_UNSUPPORTED_FUNCTION, ""},
        {"capability cdaudio can play", 1, 256, MCIERR_INVALID_DEVICE_NAME, ""},
        {"play waveaudio", 1, 256, MCIERR_UNRECOGNIZED_COMMAND, ""},
        {"", 1, 256, MCIERR_UNRECOGNIZED_COMMAND, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.command) + " with " + std::to_string(c.devices) + " devices");
        platform::wave::SimulatedWaveOutOptions options;
        options.devices = c.devices;
        platform::wave::UseSimulatedWaveOut(options);
        // Filled beforehand, so an empty answer proves that the call cleared the buffer.
        char answer[256] = "untouched";
        EXPECT_EQ(mciSendString(c.command, answer, c.answerSize, nullptr), c.result);
        EXPECT_STREQ(answer, c.answer);
    }
    // An answer buffer is optional, but a command is not.
    EXPECT_EQ(mciSendString("capability waveaudio can play", nullptr, 0, nullptr), 0u);
    EXPECT_EQ(mciSendString(nullptr, nullptr, 0, nullptr), MCIERR_MISSING_PARAMETER);
}

}  // namespace
