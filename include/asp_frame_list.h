// The batch record that the codec list entries take in and hand back: a count of entries in use,
// then per entry a caller-owned buffer with its capacity, the bytes in use and a producer's mark.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

struct AspFrameEntry {
    uint8_t* data;
    uint32_t capacity;
    uint32_t length;
    uint32_t flags;
};

struct AspFrameList {
    uint32_t capacity;
    uint32_t count;
    AspFrameEntry entries[1];  // really `capacity` entries: the record is allocated to fit them
};

// Results shared by every list entry.
enum AspFrameListResult : int {
    kAspFrameListDone = 0,
    kAspFrameListError = 1,
    kAspFrameListTooSmall = 2,
};

// Set by the producer on every entry that holds one whole coded frame.
constexpr uint32_t kAspFrameWholeFrame = 7;

// A list and the one contiguous block its entry buffers are carved from, as the units keep them.
class AspFrameListBuffer {
public:
    AspFrameListBuffer(uint32_t slots, uint32_t entryCapacity)
        : list_(static_cast<AspFrameList*>(std::calloc(1, SizeFor(slots)))),
          block_(new uint8_t[static_cast<size_t>(slots) * entryCapacity]())
    {
        if (!list_)
            throw std::bad_alloc();
        list_->capacity = slots;
        for (uint32_t i = 0; i < slots; ++i)
            list_->entries[i] = AspFrameEntry{block_.get() + static_cast<size_t>(i) * entryCapacity, entryCapacity, 0, 0};
    }
    ~AspFrameListBuffer() { std::free(list_); }
    AspFrameListBuffer(const AspFrameListBuffer&) = delete;
    AspFrameListBuffer& operator=(const AspFrameListBuffer&) = delete;

    AspFrameList* get() { return list_; }
    AspFrameList* operator->() { return list_; }
    AspFrameEntry& operator[](uint32_t i) { return list_->entries[i]; }

    static size_t SizeFor(uint32_t slots)
    {
        return offsetof(AspFrameList, entries) + sizeof(AspFrameEntry) * (slots ? slots : 1);
    }

private:
    AspFrameList* list_;
    std::unique_ptr<uint8_t[]> block_;
};
