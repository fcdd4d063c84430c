/*
 * Finds the host's SCSI generic devices by walking sysfs, reading each one's address from the
 * directory its link resolves to. Entries that cannot be resolved or parsed are skipped, and an
 * unreadable root gives an empty list.
 */
#include "platform/aspi/host_devices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace aspi::host {

namespace {

size_t ReadMaxTransfer(const std::filesystem::path& deviceDir)
{
    // The block device under the SCSI device (srN, sdX) knows the request size limit of its queue.
    std::error_code ec;
    // With the error code, a missing block directory just ends the loop and yields 0, for unknown.
    for (const auto& entry : std::filesystem::directory_iterator(deviceDir / "block", ec)) {
        std::ifstream in(entry.path() / "queue" / "max_sectors_kb");
        size_t kb = 0;
        if (in >> kb && kb > 0)
            return kb * 1024;
    }
    return 0;
}

}  // namespace

std::vector<Device> ListDevices(const std::string& sysRoot)
{
    std::vector<Device> devices;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot, ec)) {
        std::filesystem::path link = entry.path() / "device";
        std::filesystem::path target = std::filesystem::canonical(link, ec);
        if (ec)
            continue;
        Device d;
        char tail = 0;
        // The extra %c catches trailing text: "2:0:1:0" converts four fields and passes,
        // "2:0:1:0x" converts five and is skipped.
        if (std::sscanf(target.filename().c_str(), "%d:%d:%d:%d%c", &d.host, &d.channel, &d.target, &d.lun, &tail) != 4)
            continue;
        if (d.host < 0 || d.channel < 0 || d.target < 0 || d.lun < 0)
            continue;
        d.node = "/dev/" + entry.path().filename().string();
        d.maxTransfer = ReadMaxTransfer(link);
        devices.push_back(d);
    }
    // Directory order is arbitrary; sorting keeps adapter numbering repeatable.
    std::sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
        return std::tie(a.host, a.channel, a.target, a.lun) < std::tie(b.host, b.channel, b.target, b.lun);
    });
    return devices;
}

}  // namespace aspi::host
