/*
 * Reports an operation's progress to a callback from a thread of its own. Start resets the
 * process-wide counter and divisor and launches the thread; the operation then raises the counter
 * and moves the base with SetPhase and PhaseDone, while the thread combines them in
 * CurrentPercent. Stop joins the thread before its final report, and the destructor only joins.
 */
#include "card/plugin/transfer/progress_reporter.h"

#include <new>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

namespace cardplug {

namespace {
// Shared by the whole process: starting another reporter resets the counter and divisor under one
// still running.
std::atomic<uint32_t> g_counter{0};
std::atomic<double> g_divisor{1.0};
constexpr DWORD kPeriodMs = 200;
} // namespace

void ProgressReporter::AddToCounter(uint32_t amount) { g_counter += amount; }
uint32_t ProgressReporter::Counter() { return g_counter; }

uint32_t ProgressReporter::Start(PD_ProgressCallback callback, uintptr_t user, uint32_t w1, uint32_t w2, uint32_t w3,
                                 std::unique_ptr<ProgressReporter>* out)
{
    std::unique_ptr<ProgressReporter> reporter(new (std::nothrow) ProgressReporter);
    if (!reporter || out == nullptr)
        return 16;
    reporter->callback_ = callback;
    reporter->user_ = user;
    reporter->words_[0] = w1;
    reporter->words_[1] = w2;
    reporter->words_[2] = w3;
    reporter->run_ = true;
    g_counter = 0;
    g_divisor = 1.0;
    if (callback == nullptr) {
        // Nobody listens: no thread is needed to report nothing every 200 ms.
        *out = std::move(reporter);
        return 0;
    }
    reporter->stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (reporter->stop_ == nullptr)
        return 16;
    // The thread borrows this pointer, so the fields it reads are set beforehand, and the reporter
    // must not be freed before Join.
    reporter->thread_ = CreateThread(nullptr, 0, &ProgressReporter::ThreadMain, reporter.get(), 0, nullptr);
    if (reporter->thread_ == nullptr) {
        reporter->run_ = false;
        return 16;
    }
    *out = std::move(reporter);
    return 0;
}

unsigned ProgressReporter::CurrentPercent() const
{
    // A counter of 30 with divisor 2.0 and base 10 gives 25.
    const double percent = g_counter / g_divisor + base_;
    return percent >= 100.0 ? 100u : unsigned(percent);
}

DWORD WINAPI ProgressReporter::ThreadMain(void* self)
{
    auto* r = static_cast<ProgressReporter*>(self);
    while (r->run_) {
        if (r->callback_ != nullptr)
            r->callback_(r->CurrentPercent() & 0xFF, r->words_[0], r->words_[1], r->words_[2], r->user_);
        // The stop event ends the pause at once, so that a stop never waits for the clock.
        WaitForSingleObject(r->stop_, kPeriodMs);
    }
    return 0;
}

void ProgressReporter::SetPhase(uint32_t w1, uint32_t w2, uint32_t w3, uint8_t start, uint8_t end, int mode)
{
    words_[0] = w1;
    words_[1] = w2;
    words_[2] = w3;
    phaseStart_ = start;
    phaseEnd_ = end;
    // The base never falls here, so a new phase does not pull it back.
    if (base_ < start && callback_ != nullptr)
        base_ = start;
    g_divisor = mode == 0 ? 0.6 : mode == 1 ? 2.0 : 1.0;
}

void ProgressReporter::PhaseDone(unsigned percent)
{
    if (percent > 100)
        percent = 100;
    // Signed arithmetic allows an end below the start; a phase from 20 to 60 that is 50 percent
    // done gives 40.
    base_ = uint8_t(phaseStart_ + (int(phaseEnd_) - int(phaseStart_)) * int(percent) / 100);
}

void ProgressReporter::Join()
{
    if (thread_ == nullptr)
        return;
    // Cleared before the event is set, so that the woken thread finds it false and leaves its
    // loop. Calling this from the callback would make the thread wait for itself.
    run_ = false;
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

void ProgressReporter::Stop()
{
    if (thread_ == nullptr)
        return;
    Join();
    // The thread has ended by now, so no lower percentage can follow the 100, which comes on the
    // caller's thread.
    if (callback_ != nullptr)
        callback_(100, words_[0], words_[1], words_[2], user_);
}

ProgressReporter::~ProgressReporter()
{
    // The thread waits on the stop event, so it must end before that handle is closed.
    Join();
    if (stop_ != nullptr)
        CloseHandle(stop_);
}

} // namespace cardplug
