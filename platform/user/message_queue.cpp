/*
 * Keeps what waits for one thread: posted messages, a quit flag, windows to paint, timers and
 * messages sent from other threads, all under one mutex. Writers change the state under the lock,
 * then wake the owner through the kernel. The owner's wait consults HasInput, HasSentWork and
 * NextDeadlineMs, runs sent messages through RunSentWork, and Take reads the rest. Paint and timer
 * messages are not stored but built when asked for. CurrentQueue makes and lists a thread's queue,
 * QueueOfThread finds it for others, and the thread's end closes it.
 */
#include "platform/user/message_queue.h"

#include <algorithm>
#include <unordered_map>

#include "platform/kernel/clock.h"
#include "platform/kernel/threads.h"

namespace platform::user {

namespace {
// A depth, not a flag: a window procedure that waits can run another sent message inside the
// first, and the inner one's end must not clear the outer one's state.
thread_local int t_inSentMessage = 0;
}  // namespace

bool InSentMessage()
{
    return t_inSentMessage > 0;
}

bool MessageFilter::Matches(HWND hwnd, UINT message) const
{
    // Both ends are inclusive, and 0, 0 switches the range test off; first 0x200 with last 0x20A
    // passes 0x200 and 0x20A but not 0x20B.
    if ((first != 0 || last != 0) && (message < first || message > last))
        return false;
    switch (target) {
    case Target::any:
        return true;
    case Target::threadOnly:
        return hwnd == nullptr;
    case Target::windows:
        return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
    }
    return false;
}

void SentMessage::Complete(LRESULT value)
{
    // The result is stored before done, so a sender that sees done set reads the final value and
    // not the initial 0.
    result.store(value);
    done.store(true);
    // Only the sender waits on it.
    kernel::NotifyObjectWaiters(*this);
}

bool MessageQueue::Post(const MSG& msg, bool input)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_)
            return FailWith(ERROR_INVALID_THREAD_ID, false);
        if (posted_.size() >= kMaxPosted)
            return FailWith(ERROR_NOT_ENOUGH_QUOTA, false);
        posted_.push_back(Posted{msg, input});
    }
    // Waking comes after the lock is released, so the owner can take it at once in HasInput.
    kernel::NotifyThreadWaiters(threadId_);
    return true;
}

bool MessageQueue::PostAheadOfInput(const MSG& msg)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_)
            return FailWith(ERROR_INVALID_THREAD_ID, false);
        if (posted_.size() >= kMaxPosted)
            return FailWith(ERROR_NOT_ENOUGH_QUOTA, false);
        // With A, key K and B queued, a character goes in as A, c, K, B. It is stored as not
        // input, so a second character lands after the first. With no input queued, this appends.
        auto firstInput = std::find_if(posted_.begin(), posted_.end(), [](const Posted& p) { return p.input; });
        posted_.insert(firstInput, Posted{msg, false});
    }
    kernel::NotifyThreadWaiters(threadId_);
    return true;
}

bool MessageQueue::PostQuit(int exitCode)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_)
            return false;
        // Quitting is a flag, not an entry in posted_, so it needs no quota and Take reports it
        // after the matching posted messages. A second call before it is taken replaces the exit
        // code.
        quit_ = true;
        quitCode_ = exitCode;
    }
    kernel::NotifyThreadWaiters(threadId_);
    return true;
}

bool MessageQueue::EnqueueSent(std::shared_ptr<SentMessage> sent)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The test and the push share one lock with Close, so a message is either refused here or
        // found and completed by Close; no sender is left waiting on a closed queue.
        if (closed_)
            return false;
        sent_.push_back(std::move(sent));
    }
    kernel::NotifyThreadWaiters(threadId_);
    return true;
}

// The caller holds lock_. Among the due timers that pass the filter the earliest deadline wins,
// and on a tie the one listed first.
bool MessageQueue::TakeTimerLocked(const MessageFilter& filter, bool remove, uint64_t now, MSG& out)
{
    QueueTimer* next = nullptr;
    for (QueueTimer& timer : timers_) {
        if (timer.due <= now && filter.Matches(timer.hwnd, WM_TIMER) && (!next || timer.due < next->due))
            next = &timer;
    }
    if (!next)
        return false;
    out.hwnd = next->hwnd;
    out.message = WM_TIMER;
    out.wParam = next->id;
    out.lParam = reinterpret_cast<LPARAM>(next->proc);
    if (remove) {
        // One WM_TIMER stands for every period that passed; the next one keeps the timer's phase.
        uint64_t periods = (now - next->due) / next->elapse + 1;
        // Due at 1000 with elapse 100 and read at 1250: 250 / 100 + 1 = 3 periods, so the next
        // deadline is 1300, not 1350.
        next->due += periods * next->elapse;
    }
    return true;
}

// Tries the sources in a fixed order: posted, quit, paint, timers. When nothing matches, it
// returns false with only the time filled in.
bool MessageQueue::Take(const MessageFilter& filter, bool remove, MSG& out, bool* input)
{
    const uint64_t now = clock::NowMs();
    std::lock_guard<std::mutex> guard(lock_);
    out = MSG{};
    out.time = static_cast<DWORD>(now);
    if (input)
        *input = false;
    auto it = std::find_if(posted_.begin(), posted_.end(),
                           [&](const Posted& p) { return filter.Matches(p.msg.hwnd, p.msg.message); });
    if (it != posted_.end()) {
        out = it->msg;
        if (input)
            *input = it->input;
        if (remove)
            posted_.erase(it);
        return true;
    }
    // Quit is matched as a thread message with a null window, so a filter for particular windows
    // leaves it pending.
    if (quit_ && filter.Matches(nullptr, WM_QUIT)) {
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(quitCode_);
        if (remove)
            quit_ = false;
        return true;
    }
    // As the entry stays even when remove is set, timers are reached only once no window passing
    // the filter awaits paint; SetPaintPending or PurgeWindow takes it off.
    for (HWND hwnd : paint_) {
        if (filter.Matches(hwnd, WM_PAINT)) {
            // WM_PAINT stays until the window is validated.
            out.hwnd = hwnd;
            out.message = WM_PAINT;
            return true;
        }
    }
    return TakeTimerLocked(filter, remove, now, out);
}

void MessageQueue::SetWaitFilter(const MessageFilter* filter)
{
    std::lock_guard<std::mutex> guard(lock_);
    hasWaitFilter_ = filter != nullptr;
    // The filter is copied, so the caller's own need not outlive the wait.
    if (filter)
        waitFilter_ = *filter;
}

void MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc, uint64_t nowMs)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        QueueTimer timer{hwnd, id, elapse, proc, nowMs + elapse};
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id; });
        // Replacing restarts the period from nowMs, and an expiry not yet taken is dropped with
        // the old deadline.
        if (it != timers_.end())
            *it = timer;
        else
            timers_.push_back(timer);
    }
    kernel::NotifyThreadWaiters(threadId_);  // a wait on the real clock must learn the new deadline
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end())
        return false;
    timers_.erase(it);
    return true;
}

bool MessageQueue::HasTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id; });
}

void MessageQueue::SetPaintPending(HWND hwnd, bool pending)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = std::find(paint_.begin(), paint_.end(), hwnd);
        if (pending) {
            // A window invalidated again paints after those invalidated before it, so that a child
            // invalidated with its parent paints over the parent.
            if (it != paint_.end())
                paint_.erase(it);
            paint_.push_back(hwnd);
        } else if (it != paint_.end()) {
            paint_.erase(it);
        } else {
            return;
        }
    }
    kernel::NotifyThreadWaiters(threadId_);
}

// Sent messages stay in sent_, because their senders still wait for RunSentWork or Close to
// complete them.
void MessageQueue::PurgeWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(lock_);
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.msg.hwnd == hwnd; }),
                  posted_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const QueueTimer& t) { return t.hwnd == hwnd; }),
                  timers_.end());
    paint_.erase(std::remove(paint_.begin(), paint_.end(), hwnd), paint_.end());
}

void MessageQueue::Close()
{
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        // The list is moved out so that Complete, which notifies the waiting senders, runs without
        // lock_ held.
        waiting.swap(sent_);
        posted_.clear();
        timers_.clear();
        paint_.clear();
    }
    for (auto& sent : waiting)
        sent->Complete(0);
}

bool MessageQueue::HasInput(DWORD wakeMask)
{
    const uint64_t now = clock::NowMs();
    std::lock_guard<std::mutex> guard(lock_);
    const MessageFilter any;
    // The same filter test as in Take keeps a wait from ending on a message the caller would not
    // receive. Sent messages are reported whatever the filter.
    const MessageFilter& filter = hasWaitFilter_ ? waitFilter_ : any;
    if ((wakeMask & QS_SENDMESSAGE) && !sent_.empty())
        return true;
    if (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
        if (std::any_of(posted_.begin(), posted_.end(),
                        [&](const Posted& p) { return filter.Matches(p.msg.hwnd, p.msg.message); }))
            return true;
        if (quit_ && filter.Matches(nullptr, WM_QUIT))
            return true;
    }
    if ((wakeMask & QS_PAINT) &&
        std::any_of(paint_.begin(), paint_.end(), [&](HWND hwnd) { return filter.Matches(hwnd, WM_PAINT); }))
        return true;
    if (wakeMask & QS_TIMER) {
        return std::any_of(timers_.begin(), timers_.end(), [&](const QueueTimer& t) {
            return t.due <= now && filter.Matches(t.hwnd, WM_TIMER);
        });
    }
    return false;
}

bool MessageQueue::HasSentWork()
{
    std::lock_guard<std::mutex> guard(lock_);
    return !sent_.empty();
}

// Takes one message at a time and releases the lock before the window procedure runs, since that
// code may post to this queue or wait, and lock_ is not recursive. The local shared pointer keeps
// the message alive until Complete, even if the sender has given up its own.
void MessageQueue::RunSentWork()
{
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (sent_.empty())
                return;
            sent = std::move(sent_.front());
            sent_.pop_front();
        }
        ++t_inSentMessage;
        LRESULT result = CallWindowOfThisThread(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        --t_inSentMessage;
        sent->Complete(result);
    }
}

uint64_t MessageQueue::NextDeadlineMs()
{
    std::lock_guard<std::mutex> guard(lock_);
    // UINT64_MAX means no timer is set; an overdue timer gives a time already past.
    uint64_t next = UINT64_MAX;
    for (const QueueTimer& timer : timers_)
        next = std::min(next, timer.due);
    return next;
}

namespace {

struct QueueTable {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
    void (*threadEnd)(DWORD) = nullptr;
};

QueueTable& Table()
{
    static QueueTable* table = new QueueTable;  // threads may end while the process exits
    return *table;
}

// Owned by the thread: closes and unlists its queue when the thread ends.
struct ThreadQueueHolder {
    std::shared_ptr<MessageQueue> queue;
    ~ThreadQueueHolder()
    {
        if (!queue)
            return;
        // The hook goes first, so the kernel no longer holds a pointer to a queue about to be
        // released.
        kernel::SetCurrentThreadWaitHook(nullptr);
        queue->Close();
        void (*threadEnd)(DWORD) = nullptr;
        {
            QueueTable& table = Table();
            std::lock_guard<std::mutex> guard(table.lock);
            table.queues.erase(queue->ThreadId());
            threadEnd = table.threadEnd;
        }
        // Called after the table lock is released, so the handler can use QueueOfThread, which
        // takes that same lock.
        if (threadEnd)
            threadEnd(queue->ThreadId());
    }
};

thread_local ThreadQueueHolder t_queue;

}  // namespace

// The shared pointer keeps the queue alive if its thread ends meanwhile; posting to it then fails
// because it is closed.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId)
{
    QueueTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.queues.find(threadId);
    return it == table.queues.end() ? nullptr : it->second;
}

MessageQueue& CurrentQueue()
{
    // The kernel's record of this thread is made first, so that it outlives the queue holder (thread
    // locals end in the reverse order of their first use).
    const DWORD threadId = GetCurrentThreadId();
    if (!t_queue.queue) {
        auto queue = std::make_shared<MessageQueue>(threadId);
        {
            QueueTable& table = Table();
            std::lock_guard<std::mutex> guard(table.lock);
            table.queues[queue->ThreadId()] = queue;
        }
        t_queue.queue = queue;
        kernel::SetCurrentThreadWaitHook(queue.get());
    }
    return *t_queue.queue;
}

void SetThreadEndHandler(void (*handler)(DWORD threadId))
{
    QueueTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Read when a thread ends, so it also applies to threads already running; null turns the call
    // off.
    table.threadEnd = handler;
}

}  // namespace platform::user
