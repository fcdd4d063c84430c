// Internal: the host's SCSI generic devices, grouped into ASPI adapters by host and channel.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace aspi::host {

struct Device {
    int host = 0;
    int channel = 0;
    int target = 0;
    int lun = 0;
    std::string node;         // /dev/sgN
    size_t maxTransfer = 0;   // bytes, 0 when unknown
};

// Every device under /sys/class/scsi_generic (or `sysRoot` for tests), sorted by host, channel, target, LUN.
std::vector<Device> ListDevices(const std::string& sysRoot = "/sys/class/scsi_generic");

}  // namespace aspi::host
