/*
 * Copies a counted number of bytes from an open FILE to the output in blocks, while a periodic
 * timer reports how far the copy has come. SetParam has to supply the file and the size before the
 * stream runs. The worker loop stores its progress in an atomic, which the timer callback loads
 * and reports. Once the timer runs, each way out of RunStream kills it, because the callback holds
 * a raw pointer to the unit.
 */
#include "stream/units/wave_reader.h"

#include <algorithm>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {
constexpr AspuWorkerDetails kWaveReaderDetails = {114, 124, 144, 159, 171, 429, 775, 216};
}

CAspuWaveReader::CAspuWaveReader() : CAspuWorkerUnit(kWaveReaderDetails, 100000) {}

int CAspuWaveReader::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 33000: file_ = static_cast<FILE*>(values[i]); break;
        case 33001: dataSize_ = static_cast<uint32_t>(IntAt(values, i)); break;
        case 33002: interval_ = static_cast<uint32_t>(IntAt(values, i)); break;
        default: break;
        }
    }
    return 0;
}

void CAspuWaveReader::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAspuWaveReader*>(user);
    const int progress = self->progress_.load();
    self->ReportStatus(kAspuStatusProgress, &progress);
}

void CAspuWaveReader::Fail(int code, int detail, unsigned timer)
{
    FailStream(775, code, detail);
    if (timer)
        timeKillEvent(timer);
}

void CAspuWaveReader::RunStream()
{
    uint32_t remaining = dataSize_;
    progress_.store(0);
    const uint32_t unit = dataSize_ / 1000;
    const unsigned timer = timeSetEvent(interval_, 100, &CAspuWaveReader::OnTimer,
                                        reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (!timer) {
        Fail(250, 234, 0);
        return;
    }
    // Thread-local storage keeps the 51200 bytes off the worker's stack.
    static thread_local uint8_t block[kBlockBytes];
    while (Working()) {
        if (!file_) {
            Fail(180, 243, timer);
            return;
        }
        const uint32_t n = std::min(remaining, kBlockBytes);
        // An empty data chunk ends the stream at once instead of failing a read of nothing.
        if (n > 0 && std::fread(block, n, 1, file_) != 1) {
            // n equals remaining only for the last block, so detail 252 means the read failed
            // there and 265 that it failed earlier.
            Fail(180, n == remaining ? 252 : 265, timer);
            return;
        }
        // A pause parks the worker inside the wait and keeps the block; an end drops it.
        bool written = n == 0;
        while (!written && WaitForOutputRoom(n)) {
            int put = 0;
            Output()->Write(n, &put, block);
            written = put == static_cast<int>(n);
        }
        if (!written)
            break;
        remaining -= n;
        if (remaining == 0) {
            MarkOutputEnd();
            progress_.store(1000);
            const int done = 1000;
            ReportStatus(kAspuStatusProgress, &done);
            // Only a running stream becomes stopped here; a state set meanwhile by another thread
            // is kept.
            int expected = kAspuRunning;
            state_.compare_exchange_strong(expected, kAspuStopped);
            break;
        }
        // With 10,000,000 data bytes the unit is 10,000, so the first block of 51200 gives 5 per
        // mille.
        progress_.store(static_cast<int>((dataSize_ - remaining) / std::max<uint32_t>(unit, 1)));
    }
    if (timeKillEvent(timer) != TIMERR_NOERROR) {
        Fail(240, 307, 0);
        return;
    }
}
