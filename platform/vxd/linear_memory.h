// The drivers' 32-bit linear address space. Driver records carry 32-bit addresses; here an address is
// a number in this table, mapped onto host memory for as long as the mapping lives, so a driver never
// follows an address nobody handed it: Resolve answers null for anything not mapped.
//
// Page locks: LinPageLock locks whole pages of one mapping and, with PAGEMAPGLOBAL, hands out a
// global alias of them (a second range onto the same memory) that lives until the matching unlock.
// The table counts locks, so tests see whether every lock was undone.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace vxd {

constexpr DWORD kPageShift = 12;
constexpr DWORD kPageSize = DWORD(1) << kPageShift;
constexpr DWORD PAGEMAPGLOBAL = 0x40000000;

// Maps `size` bytes at `host`; returns the linear address (0 when the space is exhausted or size is 0).
// The range ends at least one unmapped page before the next mapping.
DWORD MapLinear(void* host, DWORD size);
void UnmapLinear(DWORD address);
// The host bytes behind [address, address + length), or null unless the whole range lies inside one
// live mapping (a global alias counts).
uint8_t* Resolve(DWORD address, DWORD length);

// Locks `pages` pages from page number `page` (address >> 12); the pages must touch one mapping.
// Returns the page number to use (the global alias with PAGEMAPGLOBAL), 0 on failure.
DWORD LinPageLock(DWORD page, DWORD pages, DWORD flags);
// Undoes a lock; `page` is what LinPageLock returned. Nonzero on success.
DWORD LinPageUnlock(DWORD page, DWORD pages, DWORD flags);

namespace test {
// Locks in force (each LinPageLock not yet undone).
int OutstandingLocks();
// Live mappings, global aliases included.
int LiveMappings();
}  // namespace test

}  // namespace vxd
