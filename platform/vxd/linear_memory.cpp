/*
 * Hands out ranges of 32-bit numbers and turns them back into host pointers through one
 * process-wide table. Reserve picks a range, MapLinear and global page locks enter it in the map,
 * and Find serves both Resolve and LinPageLock. Locks sit in a second map under the page number
 * handed out, which is what LinPageUnlock looks up. The public functions take the table's mutex;
 * Reserve and Find expect it to be held already.
 */
#include "platform/vxd/linear_memory.h"

#include <iterator>
#include <map>
#include <mutex>

namespace vxd {
namespace {

constexpr DWORD kFirstAddress = 0x00400000;
constexpr DWORD kLastAddress = 0xFFC00000;

struct Mapping {
    uint8_t* host;
    DWORD size;      // bytes reachable through Resolve
    DWORD span;      // reserved bytes: whole pages plus one, which a lock may touch
};

struct LockRecord {
    DWORD pages;
    DWORD aliasBase;   // 0 without PAGEMAPGLOBAL
    int count;
};

struct Space {
    std::mutex mutex;
    std::map<DWORD, Mapping> mappings;   // by base address
    std::map<DWORD, LockRecord> locks;   // by the page number handed out
    DWORD next = kFirstAddress;
    int outstanding = 0;
};

Space& TheSpace()
{
    static Space* space = new Space;
    return *space;
}

// Addresses are not reused: `next` only rises, and unmapping does not lower it. A size of 4096
// gives 1 page plus 1 extra, so `span` is 8192 and `next` moves by 12288, from 0x00400000 to
// 0x00403000.
DWORD Reserve(Space& s, DWORD size, DWORD& span)
{
    uint64_t pages = (uint64_t(size) + kPageSize - 1) / kPageSize + 1;
    span = DWORD(pages * kPageSize);
    if (uint64_t(s.next) + span + kPageSize > kLastAddress)
        return 0;
    DWORD base = s.next;
    s.next += span + kPageSize;   // an unmapped page between mappings
    return base;
}

// The mapping whose reservation holds `address`, or end().
std::map<DWORD, Mapping>::iterator Find(Space& s, DWORD address)
{
    auto it = s.mappings.upper_bound(address);
    if (it == s.mappings.begin())
        return s.mappings.end();
    --it;
    return uint64_t(address) < uint64_t(it->first) + it->second.span ? it : s.mappings.end();
}

}  // namespace

DWORD MapLinear(void* host, DWORD size)
{
    if (!host || size == 0)
        return 0;
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    DWORD span = 0;
    DWORD base = Reserve(s, size, span);
    if (base != 0)
        s.mappings[base] = Mapping{static_cast<uint8_t*>(host), size, span};
    return base;
}

void UnmapLinear(DWORD address)
{
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    // Only an exact base address matches; any other address leaves the table as it was.
    s.mappings.erase(address);
}

uint8_t* Resolve(DWORD address, DWORD length)
{
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    auto it = Find(s, address);
    if (it == s.mappings.end())
        return nullptr;
    uint64_t offset = uint64_t(address) - it->first;
    // Checked against the size, not the wider span that Find accepts. In a 100-byte mapping,
    // offset 90 takes length 10 and refuses 11; the 64-bit sum cannot wrap.
    if (offset + length > it->second.size)
        return nullptr;
    return it->second.host + offset;
}

DWORD LinPageLock(DWORD page, DWORD pages, DWORD flags)
{
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    // Page numbers must stay below 2^20, or the shift would drop high bits.
    if (pages == 0 || page >= (DWORD(1) << (32 - kPageShift)))
        return 0;
    DWORD first = page << kPageShift;
    uint64_t end = (uint64_t(page) + pages) << kPageShift;
    auto it = Find(s, first);
    if (it == s.mappings.end() || end > uint64_t(it->first) + it->second.span)
        return 0;
    DWORD handed = page;
    DWORD aliasBase = 0;
    if (flags & PAGEMAPGLOBAL) {
        DWORD offset = first - it->first;
        // With size 5000 and offset 4096 the alias reaches 904 bytes; if it starts past the mapped
        // bytes, none.
        DWORD reachable = it->second.size > offset ? it->second.size - offset : 0;
        DWORD span = 0;
        aliasBase = Reserve(s, DWORD(end - first), span);
        if (aliasBase == 0)
            return 0;
        s.mappings[aliasBase] = Mapping{it->second.host + offset, reachable, span};
        handed = aliasBase >> kPageShift;
    }
    // Repeated plain locks of a page share one record and raise its count; a global lock gets a
    // fresh alias page and so starts a new record.
    LockRecord& record = s.locks[handed];
    record.pages = pages;
    record.aliasBase = aliasBase;
    ++record.count;
    ++s.outstanding;
    return handed;
}

DWORD LinPageUnlock(DWORD page, DWORD pages, DWORD flags)
{
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    auto it = s.locks.find(page);
    // A wrong page count or global flag fails before any count changes.
    if (it == s.locks.end() || it->second.pages != pages || ((flags & PAGEMAPGLOBAL) != 0) != (it->second.aliasBase != 0))
        return 0;
    --s.outstanding;
    if (--it->second.count == 0) {
        if (it->second.aliasBase != 0)
            s.mappings.erase(it->second.aliasBase);
        s.locks.erase(it);
    }
    return 1;
}

namespace test {

int OutstandingLocks()
{
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    return s.outstanding;
}

int LiveMappings()
{
    Space& s = TheSpace();
    std::lock_guard lock(s.mutex);
    return int(s.mappings.size());
}

}  // namespace test
}  // namespace vxd
