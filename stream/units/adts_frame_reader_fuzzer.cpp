// Fuzz target: ADTS frames read from a ring that holds arbitrary bytes, as the card-family and own-format
// units read them, into a slot of the own-format decoder's size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream/engine/asp_buffer.h"
#include "stream/units/adts_frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAspBuffer ring;
    if (ring.Allocate(static_cast<uint32_t>(size) + 16) != 0)
        return 0;
    if (size > 0)  // an empty input may come without a buffer
        ring.Write(static_cast<uint32_t>(size), nullptr, data);
    ring.MarkEnd();
    std::vector<uint8_t> frame(1536);
    uint32_t got = 0;
    while (ReadAdtsFrame(ring, frame.data(), static_cast<uint32_t>(frame.size()), &got) > 0) {
    }
    ring.FreeStorage();
    return 0;
}
