// A title's first track taken onto a card through a transfer table, as a host moves it: one
// transaction, one track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card_device.h"
#include "tests/card_plugin/test_package.h"

namespace cardplug_test {

// The first failing result, or 0 once the track is on the card in the list `target`.
inline uint32_t TransferFirstTrack(const TransferControlInterface& x, PD_Handle target, const TestPackage& package)
{
    const std::vector<uint8_t> bytes = package.Bytes();
    const std::string cel = package.AudioCel(0);
    const TransferTrackItem item{uint32_t(cel.size()), cel.c_str(), uint32_t(cel.size()), cel.c_str()};
    const void* sources[1] = {bytes.data()};
    const uintptr_t sizes[1] = {bytes.size()};
    uint32_t id = 0;
    if (uint32_t rc = x.BeginTransfer(0, 1, &id))
        return rc;
    TransferProgressHandle* handle = nullptr;
    if (uint32_t rc = x.StartTransferProgress(id, nullptr, 0, &handle))
        return rc;
    if (uint32_t rc = x.OpenTransferPackage(target, 1, 0, &item, 0, 1, 1, 0, sizes, sources, 2))
        return rc;
    if (uint32_t rc = x.ImportPackageEntries(handle, uint32_t(cel.size()), cel.c_str(), 0, nullptr))
        return rc;
    uint32_t r[7];
    if (uint32_t rc = x.WriteTransferTrack(handle, 1, 1, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]))
        return rc;
    if (uint32_t rc = x.FinishTransferTracks(handle))
        return rc;
    return x.EndTransfer(0);
}

} // namespace cardplug_test
