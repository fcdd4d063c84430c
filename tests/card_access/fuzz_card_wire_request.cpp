// The 84-byte request as a pass-through driver receives it, and the CSD register as a card reader
// answers it: neither decoder may read out of bounds, and a decoded request encodes back unchanged.
#include "card/access/dd_geometry.h"
#include "card/access/dd_request.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> input(data, size);
    quayside::DD_PassThroughRequest request;
    uint32_t word = 0;
    if (quayside::DecodeWireRequest(input, request, word)) {
        quayside::WireRequest again = quayside::EncodeWireRequest(request, word);
        quayside::DD_PassThroughRequest second;
        uint32_t secondWord = 0;
        if (!quayside::DecodeWireRequest(again, second, secondWord) || secondWord != word ||
            std::memcmp(&second.header.Cdb, &request.header.Cdb, sizeof request.header.Cdb) != 0 ||
            second.drive != request.drive)
            std::abort();
    }
    if (size >= 16) {
        scsi::CsdRegister csd;
        std::memcpy(csd.data(), data, csd.size());
        quayside::CardGeometry geometry;
        quayside::DecodeCardGeometry(csd, geometry);
    }
    return 0;
}
