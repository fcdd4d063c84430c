// The handle a graph makes for each buffer number of its template: it owns one ring for its whole life;
// the ring's storage lives from the graph's Open to its Close. Argument order follows the units' calls.
#pragma once

#include <cstdint>

#include "stream/engine/asp_ring_buffer.h"

class CAspBuffer {
public:
    static constexpr uint32_t kEndOfStream = CAspRingBuffer::kEndOfStream;

    int Allocate(uint32_t n) { return ring_.Allocate(n) ? 0 : -1; }
    int FreeStorage();
    // *got = the ring's Read answer: a count, or -1 at the end of the stream.
    int Read(uint32_t length, int* got, void* data);
    // *written (when not null) = the ring's Write answer; length kEndOfStream with null data marks the end.
    int Write(uint32_t length, int* written, const void* data);
    int MarkEnd() { return Write(kEndOfStream, nullptr, nullptr); }
    int Reset();
    int GetDataSize(int* out) const;
    int GetFreeSize(int* out) const;
    int IsEnded() const { return ring_.IsEnded() ? 1 : 0; }

    CAspRingBuffer& Ring() { return ring_; }

private:
    CAspRingBuffer ring_;
};
