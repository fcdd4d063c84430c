// xmcd disc records and TOC texts as the stand-in control reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/cd/cddb_standin/disc_id.h"
#include "app/cd/cddb_standin/xmcd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cddb_standin::ParseXmcd(bytes);
    const std::u16string text = cddb_standin::DecodeRecordText(bytes.substr(0, 2048));
    if (const auto toc = cddb_standin::ParseTocText(text))
        cddb_standin::CddbDiscId(*toc);
    return 0;
}
