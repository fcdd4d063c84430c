// Requests arrive from other processes over the window bridge's socket: whatever their bytes, decoding
// must refuse them safely, and what it accepts must encode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ipc/bridge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::ipc;
    size_t classLength = 0, nameLength = 0;
    ReadRequestTextLengths(data, size, classLength, nameLength);
    auto request = DecodeRequest(data, size);
    if (request) {
        std::vector<uint8_t> again = EncodeRequest(*request);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            std::abort();
    }
    DecodeReply(data, size);
    return 0;
}
