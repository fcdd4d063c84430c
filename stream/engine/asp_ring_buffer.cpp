#include "stream/engine/asp_ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32.h"

CAspRingBuffer::CAspRingBuffer()
    : dataEvent_(CreateEventA(nullptr, FALSE, FALSE, nullptr)), roomEvent_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      consumerIdle_(CreateEventA(nullptr, TRUE, TRUE, nullptr))
{
}

CAspRingBuffer::~CAspRingBuffer()
{
    if (dataEvent_)
        CloseHandle(dataEvent_);
    if (roomEvent_)
        CloseHandle(roomEvent_);
    if (consumerIdle_)
        CloseHandle(consumerIdle_);
}

bool CAspRingBuffer::Allocate(uint32_t n)
{
    storage_.reset();
    capacity_ = 0;
    read_.store(0);
    write_.store(0);
    ended_.store(false);
    if (n == 0)
        return false;
    storage_.reset(new (std::nothrow) uint8_t[n]);
    if (!storage_)
        return false;
    capacity_ = n;
    return true;
}

void CAspRingBuffer::FreeStorage()
{
    storage_.reset();
    capacity_ = 0;
    read_.store(0);
    write_.store(0);
}

uint32_t CAspRingBuffer::Held(uint32_t read, uint32_t write) const
{
    if (write > read)
        return write - read;
    if (write < read)
        return write + capacity_ - read;
    return 0;
}

uint32_t CAspRingBuffer::Free(uint32_t read, uint32_t write) const
{
    if (capacity_ == 0)
        return 0;
    if (read < write)
        return read + capacity_ - write - 1;
    if (write < read)
        return read - write - 1;
    return capacity_ - 1;
}

uint32_t CAspRingBuffer::GetDataSize() const { return Held(ReadIndex(), write_.load()); }

uint32_t CAspRingBuffer::GetFreeSize() const { return Free(ReadIndex(), write_.load()); }

int CAspRingBuffer::Write(const void* data, uint32_t length)
{
    if (length == kEndOfStream) {
        ended_.store(true, std::memory_order_release);
        WakeConsumer();
        return 0;
    }
    const uint32_t write = write_.load(std::memory_order_relaxed);
    const auto read = static_cast<uint32_t>(read_.load(std::memory_order_acquire));
    if (length == 0 || !storage_ || Free(read, write) < length)
        return 0;
    const uint32_t first = std::min(length, capacity_ - write);
    std::memcpy(storage_.get() + write, data, first);
    std::memcpy(storage_.get(), static_cast<const uint8_t*>(data) + first, length - first);
    uint32_t next = write + length;
    if (next >= capacity_)
        next -= capacity_;
    write_.store(next, std::memory_order_seq_cst);
    const uint32_t wants = consumerWants_.load(std::memory_order_seq_cst);
    if (wants != 0 && Held(read, next) >= wants)
        SetEvent(dataEvent_);
    return static_cast<int>(length);
}

int CAspRingBuffer::Read(void* data, uint32_t length)
{
    uint32_t held = 0;
    for (;;) {
        held = GetDataSize();
        if (held >= length && held != 0)
            break;
        if (ended_.load(std::memory_order_acquire)) {
            held = GetDataSize();  // the producer's last bytes land before its end mark
            if (held != 0)
                break;
            return -1;
        }
        consumerWants_.store(length ? length : 1, std::memory_order_seq_cst);
        held = GetDataSize();
        if ((held >= length && held != 0) || ended_.load(std::memory_order_seq_cst)) {
            consumerWants_.store(0);
            continue;
        }
        WakeProducerBeforeWait();
        WaitForSingleObject(dataEvent_, INFINITE);
        consumerWants_.store(0);
    }
    const uint32_t count = std::min(length, held);
    if (count == 0)
        return 0;
    const uint64_t tagged = read_.load(std::memory_order_relaxed);
    const auto read = static_cast<uint32_t>(tagged);
    const uint32_t first = std::min(count, capacity_ - read);
    std::memcpy(data, storage_.get() + read, first);
    std::memcpy(static_cast<uint8_t*>(data) + first, storage_.get(), count - first);
    uint32_t next = read + count;
    if (next >= capacity_)
        next -= capacity_;
    // A reset by the producer during the copy has moved the index already: what it dropped stays dropped.
    uint64_t expected = tagged;
    read_.compare_exchange_strong(expected, (tagged & ~uint64_t{0xFFFFFFFF}) | next, std::memory_order_seq_cst);
    const uint32_t wants = producerWants_.load(std::memory_order_seq_cst);
    if (wants != 0 && Free(next, write_.load()) >= wants)
        SetEvent(roomEvent_);
    return static_cast<int>(count);
}

void CAspRingBuffer::Reset()
{
    // Only the read index moves, up to where the producer (the caller) has written, so that a consumer
    // whose read is under way sees the move and keeps it (see Read). Setting both indices to 0 here would
    // let that read's index land over an empty ring and hand on a ring's worth of stale bytes.
    const uint64_t resets = (read_.load() >> 32) + 1;
    read_.store((resets << 32) | write_.load(std::memory_order_relaxed), std::memory_order_seq_cst);
    ended_.store(false);
    WakeConsumer();
    WakeProducer();
}

bool CAspRingBuffer::WaitForBytes(uint32_t length, DWORD timeoutMs)
{
    if (length == 0)
        length = 1;
    auto ready = [&] { return GetDataSize() >= length || ended_.load(); };
    if (ready())
        return true;
    consumerWants_.store(length, std::memory_order_seq_cst);
    if (!ready()) {
        WakeProducerBeforeWait();
        WaitForSingleObject(dataEvent_, timeoutMs);
    }
    consumerWants_.store(0);
    return ready();
}

bool CAspRingBuffer::WaitForRoom(uint32_t length, DWORD timeoutMs)
{
    if (GetFreeSize() >= length)
        return true;
    // Woken once half the ring is free rather than as soon as this write fits: the producer then writes
    // many blocks per wake-up instead of one block per block read.
    producerNeeds_.store(length, std::memory_order_seq_cst);
    producerWants_.store(std::max(length, capacity_ / 2), std::memory_order_seq_cst);
    if (GetFreeSize() < length)
        WaitForSingleObject(roomEvent_, timeoutMs);
    producerWants_.store(0);
    producerNeeds_.store(0);
    return GetFreeSize() >= length;
}

void CAspRingBuffer::WakeProducerBeforeWait()
{
    // A consumer must not sleep while the producer sleeps with room for its write: neither would wake
    // the other until a poll ran out.
    const uint32_t needs = producerNeeds_.load(std::memory_order_seq_cst);
    if (needs != 0 && GetFreeSize() >= needs)
        SetEvent(roomEvent_);
}

void CAspRingBuffer::WakeConsumer() { SetEvent(dataEvent_); }

void CAspRingBuffer::WakeProducer() { SetEvent(roomEvent_); }

void CAspRingBuffer::SetConsumerActive(bool active)
{
    if (active)
        ResetEvent(consumerIdle_);
    else
        SetEvent(consumerIdle_);
}

bool CAspRingBuffer::WaitConsumerIdle(DWORD timeoutMs) { return WaitForSingleObject(consumerIdle_, timeoutMs) == WAIT_OBJECT_0; }
