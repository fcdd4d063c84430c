// The byte ring between two units: capacity, wrap-around, the end mark, and a two-thread run whose
// every byte is checked.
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
