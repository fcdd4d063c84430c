// Hive files may be damaged or edited by hand: the parser must refuse them safely, and whatever it
// accepts must survive a save and a reload unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/hive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::registry;
    RegKey root;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!ParseHive(text, root).ok)
        return 0;
    std::string saved = SerializeHive(root);
    RegKey again;
    if (!ParseHive(saved, again).ok || SerializeHive(again) != saved)
        std::abort();
    return 0;
}
