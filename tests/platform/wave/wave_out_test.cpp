// waveOut* on the simulated device (the layer's clock paces it) and, when the machine has one, on ALSA.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/loader/lazy_symbols.h"
#include "platform/wave/wave_in.h"
#include "platform/win32.h"

namespace {

using platform::wave::test::TakePlayedBytes;
using platform::wave::test::WaitForCallbacks;

// Counts finished headers. The device is opened with the address of a Done as its instance value,
// which the static callback casts back, so the object must outlive the open device. The count is
// atomic because a callback may run on another thread than the test; open and close messages are
// ignored.
struct Done {
    std::atomic<int> count{0};
    static void Callback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
    {
        if (message == WOM_DONE)
            ++reinterpret_cast<Done*>(instance)->count;
    }
};

// Builds a consistent 16-bit PCM format, with the derived fields worked out from rate and
// channels. For 44100 Hz stereo a frame is 2 * 2 = 4 bytes and a second 176400 bytes; the byte
// counts in the tests rest on these figures.
WAVEFORMATEX Format(int rate, int channels)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(2 * channels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

class SimulatedWaveOut : public ::testing::Test {
protected:
    // With the manual clock, time moves only through Advance, so positions and played bytes come
    // out exact.
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::wave::UseSimulatedWaveOut();
    }
    // Restores the clock but not the backend, so a test that needs another backend selects it
    // itself.
    void TearDown() override { platform::clock::UseRealClock(); }
};

TEST_F(SimulatedWaveOut, PlaysAtTheFormatsRateAsTheClockMoves)
{
    Done done;
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = Format(8000, 1);  // 16000 bytes a second
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&Done::Callback),
                          reinterpret_cast<DWORD_PTR>(&done), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<char> data(8000);
    // A changing pattern, so that bytes lost, repeated or out of order show up in the comparison
    // with what was played.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    WAVEHDR header{};
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
    // A header must be prepared before it is written. Once written it belongs to the device, and
    // unpreparing it is refused until it comes back.
    EXPECT_EQ(waveOutWrite(device, &header, sizeof(header)), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_TRUE(header.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), WAVERR_STILLPLAYING);

    // 100 ms at 16000 bytes a second are 1600 bytes, and at 2 bytes a sample that makes sample
    // 800.
    platform::clock::Advance(100);  // 1600 bytes
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
    EXPECT_EQ(time.u.sample, 800u);
    time.wType = TIME_MS;
    waveOutGetPosition(device, &time, sizeof(time));
    EXPECT_EQ(time.u.ms, 100u);
    time.wType = TIME_SMPTE;
    waveOutGetPosition(device, &time, sizeof(time));
    EXPECT_EQ(time.wType, TIME_BYTES) << "a format the device does not offer comes back in bytes";
    EXPECT_EQ(time.u.cb, 1600u);

    // The second spent paused does not count as played. The 100 ms before and the 400 ms after
    // make 500 ms, exactly the 8000 bytes of the buffer, so the header finishes at the last step.
    ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    platform::clock::Advance(1000);
    ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    platform::clock::Advance(400);
    // Callbacks have to be waited for before the count is read, since Advance returning does not
    // mean that they have run.
    WaitForCallbacks();
    EXPECT_EQ(done.count.load(), 1);
    EXPECT_TRUE(header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(header.dwFlags & WHDR_INQUEUE);
    const auto played = TakePlayedBytes();
    EXPECT_EQ(played, std::vector<uint8_t>(data.begin(), data.end()));
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimulatedWaveOut, ResetReturnsEveryQueuedHeader)
{
    Done done;
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = Format(44100, 2);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&Done::Callback),
                          reinterpret_cast<DWORD_PTR>(&done), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // The three headers share the start of this one buffer. Each takes 4410 bytes, which is 25 ms
    // at 176400 bytes a second.
    std::vector<char> data(4 * 4410);
    WAVEHDR headers[3] = {};
    for (WAVEHDR& h : headers) {
        h.lpData = data.data();
        h.dwBufferLength = 4410;
        waveOutPrepareHeader(device, &h, sizeof(h));
        waveOutWrite(device, &h, sizeof(h));
    }
    // 10 ms are 1764 bytes, so the reset below meets the first header partly played and the other
    // two not begun. All three must still come back with their own WOM_DONE.
    platform::clock::Advance(10);
    // Close does not give queued headers back by itself. It refuses, and the reset has to come
    // first.
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    WaitForCallbacks();
    EXPECT_EQ(done.count.load(), 3);
    for (const WAVEHDR& h : headers)
        EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    MMTIME time{};
    time.wType = TIME_BYTES;
    waveOutGetPosition(device, &time, sizeof(time));
    // A reset also sets the position back to 0, while the bytes played before it stay on record:
    // 1764, with nothing of the returned remainder.
    EXPECT_EQ(time.u.cb, 0u);
    EXPECT_EQ(TakePlayedBytes().size(), 1764u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A reset that meets a clock step finishing the header: once waveOutReset answers, the header is out of
// the device's queue, whichever of the two handed it back (its owner then unprepares or frees it at once).
TEST_F(SimulatedWaveOut, NoHeaderIsStillQueuedOnceResetAnswers)
{
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = Format(44100, 2);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // 176 bytes are 44 frames of 4 bytes, and a 1 ms step covers 176.4 bytes, so a single
    // Advance(1) is enough to finish the header.
    std::vector<char> data(176);  // one millisecond
    WAVEHDR header{};
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    constexpr int kRounds = 10000;
    // The two counters keep the threads in step: round releases the clock thread for round r, and
    // stepped reports that its Advance is over. Both start at -1 so that neither matches round 0
    // too early.
    std::atomic<int> round{-1};
    std::atomic<int> stepped{-1};
    std::thread clock([&] {
        for (int r = 0; r < kRounds; ++r) {
            while (round.load() != r)
                std::this_thread::yield();
            platform::clock::Advance(1);
            stepped.store(r);
        }
    });
    // Failures are counted rather than asserted inside the loop. An ASSERT would return while the
    // clock thread is still joinable, and destroying a joinable std::thread terminates the
    // process.
    int refused = 0;
    int stillQueued = 0;
    // The device changes the flags behind the compiler's back, so the volatile reference makes
    // each check a fresh read.
    const volatile DWORD& flags = header.dwFlags;
    for (int r = 0; r < kRounds; ++r) {
        // Written before the round is released, so that the header is queued when both threads go
        // for it. A header still queued from the round before would be refused and counted.
        const MMRESULT written = waveOutWrite(device, &header, sizeof(header));
        round.store(r);  // the clock step and the reset start together
        if (waveOutReset(device) != MMSYSERR_NOERROR || written != MMSYSERR_NOERROR)
            ++refused;
        // Has to come before the wait for the clock step below, because a hand-back that arrives
        // late would clear the flag and hide the fault.
        if (flags & WHDR_INQUEUE)
            ++stillQueued;
        while (stepped.load() != r)  // a late hand-back ends the round all the same
            std::this_thread::yield();
    }
    clock.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(stillQueued, 0) << "of " << kRounds << " resets";
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    TakePlayedBytes();
}

// A reset on one thread while another closes the device as soon as the header is out of its queue, as
// an owner that tries the close until it no longer answers "still playing" may: the close waits until
// the reset has handed the header back and posted its WOM_DONE, so no callback comes after the close
// and nothing of the closed device is used. The owner learns of the hand-back from the close itself,
// which reads the queue under the device's lock, not by reading the header while the reset writes it.
TEST_F(SimulatedWaveOut, ACloseOnAnotherThreadWaitsForTheResetsHandBack)
{
    const WAVEFORMATEX format = Format(8000, 1);
    std::vector<char> data(1600);
    for (int round = 0; round < 200; ++round) {
        // A fresh Done, device and header for each round, so that a count of 1 belongs to this
        // round alone. The race depends on timing, hence the many rounds.
        Done done;
        HWAVEOUT device = nullptr;
        ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&Done::Callback),
                              reinterpret_cast<DWORD_PTR>(&done), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        WAVEHDR header{};
        header.lpData = data.data();
        header.dwBufferLength = static_cast<DWORD>(data.size());
        ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        // The clock is never advanced here, so the header can leave the queue only through this
        // reset, and the close below keeps being refused until then.
        std::thread reset([device] { waveOutReset(device); });
        MMRESULT closed = WAVERR_STILLPLAYING;
        while ((closed = waveOutClose(device)) == WAVERR_STILLPLAYING)
            std::this_thread::yield();
        // Read right after the close and before the join and the wait for callbacks. Read later,
        // it would also include a WOM_DONE that came after the close.
        const int heard = done.count.load();
        reset.join();
        WaitForCallbacks();
        EXPECT_EQ(closed, MMSYSERR_NOERROR);
        // The header is looked at only after the join, when the reset thread can no longer be
        // writing to it.
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), DWORD(WHDR_DONE));
        ASSERT_EQ(heard, 1) << "round " << round << ": the header's WOM_DONE came after the close";
    }
}

TEST_F(SimulatedWaveOut, InjectedFailuresAndMissingDevices)
{
    // The same options are changed and applied again for each case, so a failure set for one case
    // has to be switched off before the next.
    platform::wave::SimulatedWaveOutOptions options;
    options.devices = 0;
    platform::wave::UseSimulatedWaveOut(options);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = Format(44100, 2);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    options.devices = 1;
    options.failOpen = true;
    platform::wave::UseSimulatedWaveOut(options);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    options.failOpen = false;
    // One write is let through and the next fails. The refused header must not be marked as
    // queued, or its owner would wait for a WOM_DONE that never comes.
    options.failWriteAfter = 1;
    platform::wave::UseSimulatedWaveOut(options);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data(400);
    WAVEHDR a{}, b{};
    for (WAVEHDR* h : {&a, &b}) {
        h->lpData = data.data();
        h->dwBufferLength = 400;
        waveOutPrepareHeader(device, h, sizeof(WAVEHDR));
    }
    EXPECT_EQ(waveOutWrite(device, &a, sizeof(a)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device, &b, sizeof(b)), MMSYSERR_ERROR);
    EXPECT_FALSE(b.dwFlags & WHDR_INQUEUE);
    WAVEFORMATEX odd = Format(44100, 2);
    // Two channels of 16 bits need a block of 4 bytes, so 3 contradicts the rest of the format.
    odd.nBlockAlign = 3;
    HWAVEOUT other = nullptr;
    EXPECT_EQ(waveOutOpen(&other, WAVE_MAPPER, &odd, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    // The first header is still queued, as the clock has not moved, and the close would be refused
    // without this reset.
    waveOutReset(device);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    TakePlayedBytes();
}

TEST(AlsaWaveOut, WithoutTheSoundLibraryNoDeviceOpensAndTheLibraryIsNamedOnce)
{
    constexpr const char* kMissing = "libasound-missing-for-wave-tests.so.2";
    // Throws away earlier debugger output, so that the lines counted at the end come from this
    // test.
    platform::debug::TakeOutput();
    platform::lazy::RedirectForTests("libasound", kMissing);
    platform::wave::UseBackend(platform::wave::Backend::kAlsa);
    const WAVEFORMATEX format = Format(44100, 2);
    // Playback and recording are both asked twice. Each call must fail the same way, yet the
    // missing library may be named just once for all of them.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(waveOutGetNumDevs(), 0u);
        HWAVEOUT out = nullptr;
        EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
        EXPECT_EQ(waveInGetNumDevs(), 0u);
        HWAVEIN in = nullptr;
        EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    }
    // Undoes the redirection, which would otherwise hold for the whole process and hide the real
    // library from later tests.
    platform::lazy::RedirectForTests("libasound", nullptr);
    platform::wave::UseSimulatedWaveOut();
    int named = 0;
    for (const std::string& line : platform::debug::TakeOutput())
        named += line.find(kMissing) != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1);
}

TEST(AlsaWaveOut, PlaysABlockWhenTheMachineHasADevice)
{
    platform::wave::UseBackend(platform::wave::Backend::kAlsa);
    if (waveOutGetNumDevs() == 0)
        GTEST_SKIP() << "no ALSA playback device";
    Done done;
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = Format(44100, 2);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&Done::Callback),
                          reinterpret_cast<DWORD_PTR>(&done), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // 4410 frames of 4 bytes, which is 100 ms of silence.
    std::vector<char> silence(4410 * 4);
    WAVEHDR header{};
    header.lpData = silence.data();
    header.dwBufferLength = static_cast<DWORD>(silence.size());
    waveOutPrepareHeader(device, &header, sizeof(header));
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    // Resets at once instead of waiting for the block to play out. Whether the device or the reset
    // finishes the header, it must be reported exactly once.
    waveOutReset(device);
    WaitForCallbacks();
    EXPECT_EQ(done.count.load(), 1);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace
