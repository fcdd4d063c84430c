// The room a file takes on a FAT card: whole clusters, in kilobytes.
#pragma once

#include <cstdint>

namespace zov {

// ceil(size / clusterBytes) * clusterBytes / 1024, truncated; 0 for an empty file. In 64 bits, so a size
// near 4 GiB does not wrap. clusterBytes must not be 0.
constexpr uint64_t KilobytesInClusters(uint64_t size, uint64_t clusterBytes)
{
    return (size + clusterBytes - 1) / clusterBytes * clusterBytes / 1024;
}

}  // namespace zov
