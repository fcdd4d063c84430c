// The stand-in control's stored options and user as its start reads them; what it reads, it writes back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/cd/cddb_standin/control_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto control = cddb_standin::ParseControlStore(bytes);
    if (!control)
        return 0;
    const auto text = cddb_standin::ControlStoreText(*control);
    if (!text)
        std::abort();
    const auto again = cddb_standin::ParseControlStore(*text);
    if (!again || cddb_standin::ControlStoreText(*again) != text)
        std::abort();
    return 0;
}
