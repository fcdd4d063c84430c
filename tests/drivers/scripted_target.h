// A small SCSI target for the driver tests: answers INQUIRY with a fixed identity, moves data for every
// other command with a data phase, and answers CHECK CONDITION or a transport failure where a test asks.
// It records each command with the count of page locks in force when it arrived.
#pragma once

#include "platform/scsi/scsi_target.h"
#include "platform/vxd/linear_memory.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace drivertest {

struct Seen {
    std::vector<uint8_t> cdb;
    scsi::Direction direction;
    size_t length;
    int locks;
};

class ScriptedTarget final : public scsi::Target {
public:
    scsi::Outcome Execute(std::span<const uint8_t> cdb, scsi::Direction direction, std::span<uint8_t> buffer) override
    {
        std::lock_guard lock(mutex_);
        seen_.push_back({{cdb.begin(), cdb.end()}, direction, buffer.size(), vxd::test::OutstandingLocks()});
        auto it = answers_.find(cdb[0]);
        if (it != answers_.end())
            return it->second;
        if (cdb[0] == 0x12) {
            static const char kIdentity[] = "\0\x80\x02\x02\x1f\0\0\0VENDOR  READER PRODUCT 1.00";
            size_t n = std::min(buffer.size(), sizeof kIdentity - 1);
            if (n != 0)
                std::memcpy(buffer.data(), kIdentity, n);
            return scsi::Outcome::Good(n);
        }
        if (direction == scsi::Direction::In)
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = uint8_t(cdb[0] + i);
        if (direction == scsi::Direction::Out && !buffer.empty())
            written_.assign(buffer.begin(), buffer.end());
        return scsi::Outcome::Good(buffer.size());
    }

    void Answer(uint8_t opcode, scsi::Outcome outcome)
    {
        std::lock_guard lock(mutex_);
        answers_[opcode] = outcome;
    }
    std::vector<Seen> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(seen_, {});
    }
    std::vector<uint8_t> Written()
    {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    std::map<uint8_t, scsi::Outcome> answers_;
    std::vector<Seen> seen_;
    std::vector<uint8_t> written_;
};

}  // namespace drivertest
