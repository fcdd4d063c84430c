// Reference texts from content files: pack and card references and hexadecimal ids.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/hex_ids.h"
#include "core/util/references.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-length copy, so that reading one byte past the text is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string_view view(text.data(), text.size());

    uint8_t package[32], block[32];
    zov::ParsePackUrl(view, package, sizeof package, block, sizeof block);
    zov::ParsePackUrl(view, package, sizeof package, nullptr, 0);
    zov::ParseHex(view, size > 0 ? data[0] % (size + 2) : 0, block, 1 + (size % 32));

    uint32_t device = 0, track = 0, four[4];
    zov::ParseCardUrl(view, &device, &track);
    zov::ParseCardUrl4(view, four);

    std::string path;
    zov::ResolvePackUrlPath(path, view, nullptr);
    zov::ResolvedPackUrl resolved;
    zov::ResolvePackUrl(view, resolved, nullptr);
    return 0;
}
