// Command blocks as the simulated reader receives them from a pass-through caller. Input: byte 0 the
// direction, byte 1 the CDB length, then the CDB, then two bytes of buffer length (at most 8 KB).
#include "platform/scsi/sim_card_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::shared_ptr<scsi::SimCardReader> Reader()
{
    static std::shared_ptr<scsi::SimCardReader> reader = [] {
        char path[] = "/tmp/fuzz-simcard-XXXXXX";
        int fd = ::mkstemp(path);
        if (fd < 0 || ::ftruncate(fd, 32 * 512) != 0)
            std::abort();
        ::close(fd);
        scsi::SimCardReaderSettings settings;
        settings.imagePath = path;
        auto r = scsi::SimCardReader::Open(settings);
        ::unlink(path);   // the reader keeps it open
        return r;
    }();
    return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    auto direction = static_cast<scsi::Direction>(data[0] % 3);
    size_t cdbLength = data[1] % 17;
    if (size < 2 + cdbLength + 2)
        return 0;
    std::span<const uint8_t> cdb(data + 2, cdbLength);
    size_t bufferLength = ((size_t(data[2 + cdbLength]) << 8) | data[3 + cdbLength]) % 8193;
    std::vector<uint8_t> buffer(bufferLength, 0xA5);
    scsi::Outcome o = Reader()->Execute(cdb, direction, buffer);
    if (o.transferred > buffer.size())
        std::abort();
    return 0;
}
