// A track's lyrics come from its content: whatever the bytes, the reflow keeps every byte that is no line
// break, in order, never shows a line longer than 94 bytes, and counts the lines it shows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/windows/popups/lyrics_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const LyricsLayout layout = ReflowLyrics(input);
    std::string kept, shown;
    for (char c : input)
        if (c != '\r' && c != '\n')
            kept += c;
    int lines = 1;
    size_t lineLength = 0;
    for (char c : layout.text) {
        if (c == '\n') {
            ++lines;
            lineLength = 0;
            continue;
        }
        shown += c;
        if (++lineLength > kLyricsLineBytes)
            std::abort();
    }
    if (shown != kept || lines != layout.lines)
        std::abort();
    return 0;
}
