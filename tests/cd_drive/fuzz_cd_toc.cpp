// The drive's READ TOC answer, and the full TOC answer the first-session look-up reads: the input's first
// two bytes give the length of the READ TOC part, the rest is what a drive answers to the full TOC.
#include "app/cd/drive/cd_drive_manager.h"
#include "platform/aspi/aspi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class AnswerTarget final : public scsi::Target {
public:
    std::vector<uint8_t> answer;
    scsi::Outcome Execute(std::span<const uint8_t>, scsi::Direction, std::span<uint8_t> buffer) override
    {
        const size_t n = std::min(answer.size(), buffer.size());
        if (n > 0)
            std::memcpy(buffer.data(), answer.data(), n);
        return scsi::Outcome::Good(n);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::shared_ptr<AnswerTarget> target = [] {
        aspi::ResetForTests();
        auto t = std::make_shared<AnswerTarget>();
        aspi::AttachSimulated(t);
        return t;
    }();
    static CCDDriveManager manager;
    if (size < 2)
        return 0;
    const size_t tocSize = std::min<size_t>(size - 2, size_t(data[0]) << 8 | data[1]);
    target->answer.assign(data + 2 + tocSize, data + size);
    CDDriveInfo drive;
    manager.ParseTocDescriptors(data + 2, tocSize, drive);
    return 0;
}
