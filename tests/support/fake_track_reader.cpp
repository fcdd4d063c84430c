/*
 * Plays a scripted PCM buffer to a callback from one thread that parks between plays. Open starts
 * the thread, PlayFrom releases it, Stop waits until it is parked again, and Close ends and joins
 * it. They all work on one static state and ignore the reader handle passed in. Open has to come
 * before PlayFrom and Stop, because it creates the events those two signal.
 */
#include "tests/support/fake_track_reader.h"

#include <atomic>
#include <thread>

#include "platform/win32.h"

namespace test_support {
namespace {

struct Reader {
    FakeTrackReaderScript script;
    PD_FrameCallback callback = nullptr;
    uintptr_t user = 0;
    std::thread thread;
    HANDLE go = nullptr;      // auto-reset: play, or leave when closing
    HANDLE wake = nullptr;    // manual-reset: ends a re-offer wait early (stop, close)
    std::atomic<bool> run{false};
    std::atomic<bool> alive{false};
    std::atomic<bool> suspended{false};
    // True while the thread waits for a play or has left its loop; Stop spins on it.
    std::atomic<bool> parked{true};
    std::atomic<uint64_t> consumed{0};
    std::atomic<int> reoffers{0};
    // First byte not yet consumed. It outlives a stop, so a later PlayFrom(0) carries on from
    // there.
    uint64_t position = 0;
    ~Reader()
    {
        // A living thread waits on `go` with no timeout, so joining it here would hang the exit;
        // one that ended after a failure joins at once.
        if (thread.joinable()) {
            if (alive.load())
                thread.detach();
            else
                thread.join();
        }
    }
};

Reader& Current()
{
    static Reader reader;
    return reader;
}

void Play(Reader& r)
{
    const auto& pcm = r.script.pcm;
    while (r.run.load() && r.position < pcm.size()) {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(r.script.batchBytes, pcm.size() - r.position));
        uint32_t offered = 0;
        while (r.run.load() && offered < length) {
            if (r.suspended.load()) {
                WaitForSingleObject(r.wake, 300);
                continue;
            }
            // Checked before each offer, not within one: with batches of 32768 taken whole and a
            // limit of 40000, the failure comes once 65536 bytes are consumed. A limit of 0 fails
            // before any data is offered.
            if (r.script.failAfterBytes >= 0 && r.consumed.load() >= static_cast<uint64_t>(r.script.failAfterBytes)) {
                uint32_t none = 0;
                // Like the plug-in's, the reader ends itself after a failure and is held until the caller closes it.
                r.run.store(false);
                r.alive.store(false);
                r.callback(100, r.user, nullptr, 0, kFrameFailed, &none);
                return;
            }
            const int32_t percent = static_cast<int32_t>(r.position * 100 / pcm.size());
            uint32_t took = 0;
            r.callback(percent, r.user, pcm.data() + r.position + offered, length - offered, kFramePcm, &took);
            offered += took;
            r.consumed += took;
            // After a short take only the rest is offered again: 20000 taken of 32768 leaves 12768
            // for the next call.
            if (offered < length) {
                ++r.reoffers;
                WaitForSingleObject(r.wake, 300);
            }
        }
        // Also runs when a stop cut the batch short, so the bytes already taken are not played
        // twice.
        r.position += offered;
    }
    // A stopped play reports no end. An empty stream skips the loop, and with it the division by
    // its size, and ends at once.
    if (r.run.load() && r.position >= pcm.size()) {
        uint32_t none = 0;
        r.callback(100, r.user, nullptr, 0, kFrameEnd, &none);
    }
}

void ThreadMain(Reader* r)
{
    while (r->alive.load()) {
        r->parked.store(true);
        WaitForSingleObject(r->go, INFINITE);
        if (!r->alive.load())
            break;
        r->parked.store(false);
        Play(*r);
        r->run.store(false);
    }
    r->parked.store(true);
}

uint32_t Open(PD_Handle, PD_FrameCallback callback, uintptr_t user, uintptr_t, uintptr_t, PD_TrackReader** out)
{
    Reader& r = Current();
    if (r.alive.load())
        return kPdBusy;
    if (r.thread.joinable()) {  // a reader that ended itself after a failure
        r.thread.join();
        CloseHandle(r.go);
        CloseHandle(r.wake);
    }
    r.callback = callback;
    r.user = user;
    r.position = 0;
    r.go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    r.wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Set before the thread starts, because ThreadMain leaves as soon as it reads false.
    r.alive.store(true);
    r.thread = std::thread(ThreadMain, &r);
    *out = reinterpret_cast<PD_TrackReader*>(&r);
    return kPdOk;
}

uint32_t Stop(PD_TrackReader*)
{
    Reader& r = Current();
    // Cleared so that the next play does not begin suspended.
    r.suspended.store(false);
    r.run.store(false);
    SetEvent(r.wake);
    while (!r.parked.load())
        std::this_thread::yield();  // the reader parks within one callback
    ResetEvent(r.wake);
    return kPdOk;
}

uint32_t Close(PD_TrackReader* reader)
{
    Reader& r = Current();
    // A reader that failed is no longer alive but still joinable, so it can be closed once;
    // closing again gives kPdBusy.
    if (!r.alive.load() && !r.thread.joinable())
        return kPdBusy;
    Stop(reader);
    // Must precede the signal: the thread rechecks `alive` on waking and would otherwise start a
    // play.
    r.alive.store(false);
    SetEvent(r.go);
    if (r.thread.joinable())
        r.thread.join();
    CloseHandle(r.go);
    CloseHandle(r.wake);
    return kPdOk;
}

uint32_t PlayFrom(uint32_t startMs, PD_TrackReader*)
{
    Reader& r = Current();
    // Milliseconds become bytes at 176400 a second, rounded down to a multiple of four and capped
    // at the stream's end: 3 ms gives 529, then 528.
    if (startMs != 0)
        r.position = std::min<uint64_t>(r.script.pcm.size(), uint64_t(startMs) * 176400 / 1000 / 4 * 4);
    r.run.store(true);
    SetEvent(r.go);
    return kPdOk;
}

uint32_t Suspend(PD_TrackReader*)
{
    Current().suspended.store(true);
    return kPdOk;
}

uint32_t Resume(PD_TrackReader*)
{
    Current().suspended.store(false);
    SetEvent(Current().wake);
    ResetEvent(Current().wake);
    return kPdOk;
}

const TrackReaderControlInterface kTable = {&Open, &Close, &PlayFrom, &Stop, &Suspend, &Resume};

}  // namespace

const TrackReaderControlInterface* FakeTrackReader(const FakeTrackReaderScript& script)
{
    Reader& r = Current();
    // Play reads the script by reference without a lock, so replace it only while nothing plays.
    r.script = script;
    r.consumed.store(0);
    r.reoffers.store(0);
    return &kTable;
}

uint64_t FakeTrackReaderConsumed() { return Current().consumed.load(); }
int FakeTrackReaderReoffers() { return Current().reoffers.load(); }
bool FakeTrackReaderHeld() { return Current().thread.joinable(); }

}  // namespace test_support
