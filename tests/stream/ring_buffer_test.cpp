// The byte ring between two units: capacity, wrap-around, the end mark, when a waiting producer is woken,
// and a two-thread run whose every byte is checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/engine/asp_ring_buffer.h"

namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(RingBuffer, HoldsOneByteLessThanItsCapacity)
{
    CAspRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(16));
    EXPECT_EQ(ring.GetFreeSize(), 15u);
    EXPECT_EQ(ring.GetDataSize(), 0u);
    const auto data = Bytes(16, 1);
    EXPECT_EQ(ring.Write(data.data(), 16), 0) << "a write that does not fit copies nothing";
    EXPECT_EQ(ring.GetDataSize(), 0u);
    EXPECT_EQ(ring.Write(data.data(), 15), 15);
    EXPECT_EQ(ring.GetFreeSize(), 0u);
    EXPECT_EQ(ring.Write(data.data(), 1), 0);
    std::vector<uint8_t> out(15);
    EXPECT_EQ(ring.Read(out.data(), 15), 15);
    EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + 15));
    EXPECT_EQ(ring.GetFreeSize(), 15u);
}

TEST(RingBuffer, WrapsAroundTheEndOfItsStorage)
{
    CAspRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(10));
    std::vector<uint8_t> out(10);
    // A write that ends exactly at the end of the storage: the next one starts at 0.
    ASSERT_EQ(ring.Write(Bytes(9, 0).data(), 9), 9);
    ASSERT_EQ(ring.Read(out.data(), 9), 9);
    ASSERT_EQ(ring.Write(Bytes(1, 9).data(), 1), 1);
    ASSERT_EQ(ring.Read(out.data(), 1), 1);
    EXPECT_EQ(out[0], 9);
    // Now both indices are 0 again; a split write and read.
    ASSERT_EQ(ring.Write(Bytes(6, 20).data(), 6), 6);
    ASSERT_EQ(ring.Read(out.data(), 4), 4);
    ASSERT_EQ(ring.Write(Bytes(7, 26).data(), 7), 7);  // wraps
    EXPECT_EQ(ring.GetDataSize(), 9u);
    ASSERT_EQ(ring.Read(out.data(), 9), 9);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 9), Bytes(9, 24));
}

TEST(RingBuffer, EndMarkYieldsTheRestThenMinusOneAndResetClearsIt)
{
    CAspRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(32));
    ring.Write(Bytes(5, 1).data(), 5);
    ring.Write(nullptr, CAspRingBuffer::kEndOfStream);
    std::vector<uint8_t> out(8);
    EXPECT_EQ(ring.Read(out.data(), 8), 5) << "after the end a read answers what is held";
    EXPECT_EQ(ring.Read(out.data(), 8), -1);
    EXPECT_EQ(ring.Read(out.data(), 0), -1);
    ring.Reset();
    EXPECT_FALSE(ring.IsEnded());
    ring.Write(Bytes(3, 7).data(), 3);
    EXPECT_EQ(ring.Read(out.data(), 0), 0) << "a read of 0 returns once data is there";
    EXPECT_EQ(ring.Read(out.data(), 3), 3);
}

TEST(RingBuffer, BufferHandleKeepsTheArgumentOrderOfTheUnits)
{
    CAspBuffer buffer;
    ASSERT_EQ(buffer.Allocate(8), 0);
    int written = -2;
    buffer.Write(4, &written, "abcd");
    EXPECT_EQ(written, 4);
    int size = 0;
    buffer.GetDataSize(&size);
    EXPECT_EQ(size, 4);
    buffer.GetFreeSize(&size);
    EXPECT_EQ(size, 3);
    char out[4];
    int got = 0;
    buffer.Read(4, &got, out);
    EXPECT_EQ(got, 4);
    buffer.Write(CAspBuffer::kEndOfStream, nullptr, nullptr);
    EXPECT_EQ(buffer.IsEnded(), 1);
    buffer.Read(4, &got, out);
    EXPECT_EQ(got, -1);
}

struct RoomWaiter {
    CAspRingBuffer* ring;
    bool fitted = false;
};

// A producer waiting for room sleeps while a consumer reads a little at a time (one wake-up per block
// read would cost a context switch per block), and is woken at once when the consumer runs out of data
// while the producer's write would fit: the two never sleep on each other.
TEST(RingBuffer, AWaitingProducerSleepsUntilHalfIsFreeOrTheConsumerRunsDry)
{
    CAspRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(1000));
    const std::vector<uint8_t> held = Bytes(900, 0);
    ASSERT_EQ(ring.Write(held.data(), 900), 900);
    RoomWaiter waiter{&ring};
    HANDLE producer = CreateThread(
        nullptr, 0,
        [](LPVOID raw) -> DWORD {
            auto* w = static_cast<RoomWaiter*>(raw);
            w->fitted = w->ring->WaitForRoom(150, INFINITE);
            const std::vector<uint8_t> more = Bytes(150, 132);
            return w->fitted ? static_cast<DWORD>(w->ring->Write(more.data(), 150)) : 0;
        },
        &waiter, 0, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(producer));
    // 349 bytes free: the write fits, but the ring is not half empty and the consumer still has data.
    std::vector<uint8_t> out(900);
    ASSERT_EQ(ring.Read(out.data(), 250), 250);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(producer));
    EXPECT_EQ(WaitForSingleObject(producer, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The consumer wants more than the ring holds: before it sleeps it wakes the producer, whose write
    // brings what it waits for (the limit only bounds a failure).
    const bool arrived = ring.WaitForBytes(700, 60000);
    EXPECT_TRUE(arrived);
    if (!arrived)
        ring.WakeProducer();  // so that a failure ends
    EXPECT_EQ(WaitForSingleObject(producer, INFINITE), WAIT_OBJECT_0);
    DWORD written = 0;
    GetExitCodeThread(producer, &written);
    EXPECT_EQ(written, 150u);
    EXPECT_TRUE(waiter.fitted);
    ASSERT_EQ(ring.Read(out.data(), 800), 800);
    EXPECT_EQ(out[0], 250);
    EXPECT_EQ(out[649], static_cast<uint8_t>(899));
    EXPECT_EQ(out[650], 132);
    EXPECT_EQ(out[799], static_cast<uint8_t>(132 + 149));
    CloseHandle(producer);
}

// A reader that asks for more than is held blocks until the writer delivers; with odd block sizes on both
// sides, every byte arrives once and in order.
TEST(RingBuffer, TwoThreadsMoveEveryByteOnceInOrder)
{
    CAspRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(4099));
    constexpr uint64_t kTotal = 8 * 1024 * 1024;
    uint64_t sent = 0;
    uint64_t sentSum = 0;
    std::thread producer([&] {
        std::vector<uint8_t> block(1531);
        uint64_t next = 0;
        while (next < kTotal) {
            const size_t n = std::min<uint64_t>(block.size(), kTotal - next);
            for (size_t i = 0; i < n; ++i)
                block[i] = static_cast<uint8_t>((next + i) * 2654435761u >> 13);
            while (!ring.WaitForRoom(static_cast<uint32_t>(n), INFINITE)) {
            }
            ASSERT_EQ(ring.Write(block.data(), static_cast<uint32_t>(n)), static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                sentSum = sentSum * 31 + block[i];
            next += n;
        }
        sent = next;
        ring.Write(nullptr, CAspRingBuffer::kEndOfStream);
    });
    uint64_t received = 0;
    uint64_t receivedSum = 0;
    bool inOrder = true;
    std::vector<uint8_t> block(977);
    for (;;) {
        const int got = ring.Read(block.data(), static_cast<uint32_t>(block.size()));
        if (got == -1)
            break;
        for (int i = 0; i < got; ++i) {
            inOrder &= block[i] == static_cast<uint8_t>((received + i) * 2654435761u >> 13);
            receivedSum = receivedSum * 31 + block[i];
        }
        received += static_cast<uint64_t>(got);
    }
    producer.join();
    EXPECT_EQ(received, sent);
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(receivedSum, sentSum);
    EXPECT_TRUE(inOrder);
}

}  // namespace
