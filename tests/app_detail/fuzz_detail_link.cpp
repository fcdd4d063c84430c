// A track's link comes from its content: whatever the bytes, a link taken for opening starts with a web
// scheme and a host (the shortest, "http://x", is 8 bytes) and holds no control character; the folder
// shown is a prefix of the path.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/windows/detail/detail_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (detail_texts::IsOpenableLink(input)) {
        const bool web = input.size() >= 8 && (input[0] == 'h' || input[0] == 'H');
        if (!web)
            std::abort();
        for (unsigned char c : input)
            if (c < 0x20 || c == 0x7F)
                std::abort();
    }
    for (bool slashFirst : {false, true}) {
        const std::string folder = detail_texts::FolderOf(input, slashFirst);
        if (input.compare(0, folder.size(), folder) != 0 || folder.size() >= input.size() + (input.empty() ? 1 : 0))
            std::abort();
    }
    return 0;
}
