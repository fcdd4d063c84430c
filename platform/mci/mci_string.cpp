// MCI command strings, as far as the system uses them: whether the wave audio device can play.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mci/mci.h"
#include "platform/wave/wave.h"

namespace {

// Answers the one command string understood here, "capability waveaudio can play", by splitting it
// into lower-case words, checking them from left to right so that each kind of mismatch has its
// own error code, and writing "true" or "false" from the number of wave output devices.
std::vector<std::string> LowerMciWords(const char* command)
{
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        words.push_back(word);
    }
    return words;
}

MCIERROR WriteMciAnswer(const char* text, LPSTR answer, UINT answerLength)
{
    if (answer == nullptr || answerLength == 0)
        return 0;
    // The terminator needs room too: "true" takes 5 bytes, so an answerLength of 4 overflows and
    // nothing is copied.
    if (std::strlen(text) >= answerLength)
        return MCIERR_PARAM_OVERFLOW;
    std::strcpy(answer, text);
    return 0;
}

}  // namespace

MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT answerLength, HWND)
{
    // Cleared before any check, so that an error below leaves an empty answer instead of the
    // caller's old text.
    if (answer != nullptr && answerLength > 0)
        answer[0] = '\0';
    if (command == nullptr)
        return MCIERR_MISSING_PARAMETER;
    const std::vector<std::string> words = LowerMciWords(command);
    if (words.empty() || words[0] != "capability")
        return MCIERR_UNRECOGNIZED_COMMAND;
    if (words.size() < 2 || words[1] != "waveaudio")
        return MCIERR_INVALID_DEVICE_NAME;
    if (words.size() != 4 || words[2] != "can" || words[3] != "play")
        return MCIERR_UNSUPPORTED_FUNCTION;
    return WriteMciAnswer(waveOutGetNumDevs() > 0 ? "true" : "false", answer, answerLength);
}
