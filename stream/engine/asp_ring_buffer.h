// A single-producer, single-consumer byte ring joining two processing units. One byte of the storage is
// always kept free, so a ring of capacity n holds at most n - 1 bytes. Writes are all or nothing; reads
// block until the bytes asked for are there or the producer has marked the end of the stream.
//
// Threads: the producer alone moves the write index and marks the end; the consumer alone moves the read
// index. Reset runs on the controlling thread while the producer is parked. Indices and flags are atomics;
// the consumer sets its waiting flag before it looks again, so a write landing between its look and its
// wait still wakes it. Waits are waits of the platform layer, so a suspended unit parks inside them.
// A producer waiting for room is woken once half the ring is free, or earlier when the consumer runs out
// of data while the producer's write would fit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/types.h"

class CAspRingBuffer {
public:
    static constexpr uint32_t kEndOfStream = 0xFFFFFFFFu;  // a Write of this length marks the end

    CAspRingBuffer();
    ~CAspRingBuffer();
    CAspRingBuffer(const CAspRingBuffer&) = delete;
    CAspRingBuffer& operator=(const CAspRingBuffer&) = delete;

    // Capacity = n bytes of storage (replacing any held); false when it cannot be obtained.
    bool Allocate(uint32_t n);
    void FreeStorage();

    // Copies all `length` bytes and answers length, or copies nothing and answers 0 when fewer bytes are
    // free. kEndOfStream marks the end instead (answers 0).
    int Write(const void* data, uint32_t length);

    // Waits until `length` bytes (and at least one) are held, or the end is marked; then copies
    // min(length, held) bytes and answers that count, or -1 at the end with nothing held. A read of 0
    // bytes waits for any data or the end and answers 0 (or -1).
    int Read(void* data, uint32_t length);

    uint32_t GetDataSize() const;
    uint32_t GetFreeSize() const;
    bool IsEnded() const { return ended_.load(std::memory_order_acquire); }
    uint32_t Capacity() const { return capacity_; }

    // Empties the ring and clears the end mark; wakes a waiting consumer. Called by the producer, also
    // while the consumer reads.
    void Reset();

    // Waits with a limit on the layer's clock; both answer whether the condition holds. A Wake call ends
    // the wait early, so that a unit waiting here notices a change of its own state.
    bool WaitForData(DWORD timeoutMs) { return WaitForBytes(1, timeoutMs); }  // some data or the end mark
    bool WaitForBytes(uint32_t length, DWORD timeoutMs);  // `length` bytes held, or the end mark
    bool WaitForRoom(uint32_t length, DWORD timeoutMs);   // at least `length` bytes free
    void WakeConsumer();
    void WakeProducer();

    // Whether the consumer's worker is working on this ring (set by the consumer as it wakes and parks);
    // a producer that must not end before its consumer has let go waits for it to turn idle.
    void SetConsumerActive(bool active);
    bool WaitConsumerIdle(DWORD timeoutMs);

private:
    uint32_t Held(uint32_t read, uint32_t write) const;
    void WakeProducerBeforeWait();
    uint32_t Free(uint32_t read, uint32_t write) const;

    std::unique_ptr<uint8_t[]> storage_;
    uint32_t capacity_ = 0;
    // The read index in the low 32 bits, the count of resets above it, so that a read under way sees
    // every reset made during its copy, also one that put the index back where it was.
    std::atomic<uint64_t> read_{0};
    uint32_t ReadIndex() const { return static_cast<uint32_t>(read_.load()); }
    std::atomic<uint32_t> write_{0};
    std::atomic<bool> ended_{false};
    // What a waiting side waits for (0: not waiting): the other side signals only once it is there, so
    // that a consumer waiting for a block is not woken by every small write.
    std::atomic<uint32_t> consumerWants_{0};
    std::atomic<uint32_t> producerWants_{0};
    std::atomic<uint32_t> producerNeeds_{0};  // the length the waiting producer's write takes
    HANDLE dataEvent_ = nullptr;  // auto-reset: wakes the consumer
    HANDLE roomEvent_ = nullptr;  // auto-reset: wakes a producer waiting for room
    HANDLE consumerIdle_ = nullptr;  // manual-reset: set while the consumer is not working on the ring
};
