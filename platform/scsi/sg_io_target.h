// A real SCSI device reached through Linux SG_IO (a whole-disk block device such as /dev/sdb, or its
// /dev/sgN node).
#pragma once

#include "platform/scsi/scsi_target.h"

#include <memory>
#include <string>

namespace scsi {

class SgIoTarget final : public Target {
public:
    // Takes ownership of `fd`. Null (errno set) when the descriptor does not speak SG_IO.
    static std::unique_ptr<SgIoTarget> Adopt(int fd);
    // Opens `path` read-write without blocking on an empty slot; null with errno set on failure.
    static std::unique_ptr<SgIoTarget> Open(const std::string& path);
    ~SgIoTarget() override;

    Outcome Execute(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer) override;

    int OpenDescriptor() const override;
    bool IsServedBy(int fd) const override;

private:
    explicit SgIoTarget(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace scsi
