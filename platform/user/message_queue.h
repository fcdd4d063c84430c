// Internal: the message queue of one thread. Any thread posts into it and sends to it; only the owning
// thread takes messages out (posted ones in order, then WM_QUIT, WM_PAINT and due timers, the way the
// system synthesises them) and runs the messages sent to it. The queue is the thread's wake hook in the
// kernel's wait engine, so GetMessage, SendMessage and MsgWaitForMultipleObjects are ordinary waits.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/wait.h"
#include "platform/user/user_types.h"

namespace platform::user {

// Which messages a GetMessage or PeekMessage takes: a window (with its descendants), thread messages
// only, or everything; and a message range (0, 0 = all).
struct MessageFilter {
    enum class Target { any, threadOnly, windows };
    Target target = Target::any;
    std::vector<HWND> windows;
    UINT first = 0;
    UINT last = 0;

    bool Matches(HWND hwnd, UINT message) const;
};

// A message sent from another thread; the sender waits on it as on any kernel object.
class SentMessage : public kernel::KernelObject {
public:
    SentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        : hwnd(hwnd), message(message), wParam(wParam), lParam(lParam)
    {
    }
    bool IsWaitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return done.load(); }
    void Complete(LRESULT value);

    const HWND hwnd;
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
};

struct QueueTimer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    uint64_t due;
};

class MessageQueue : public kernel::ThreadWaitHook {
public:
    static constexpr size_t kMaxPosted = 10000;

    explicit MessageQueue(DWORD threadId) : threadId_(threadId) {}
    DWORD ThreadId() const { return threadId_; }

    // Any thread. False (last error set) when the queue is closed or full. `input`: the message comes from
    // the devices (the kit's mouse and keys), not from PostMessage.
    bool Post(const MSG& msg, bool input = false);
    // Any thread. As Post, but ahead of the devices' input still queued (a key's characters).
    bool PostAheadOfInput(const MSG& msg);
    bool PostQuit(int exitCode);
    bool EnqueueSent(std::shared_ptr<SentMessage> sent);

    // Owning thread: takes the next message that passes the filter; `input` tells a device's message.
    bool Take(const MessageFilter& filter, bool remove, MSG& out, bool* input = nullptr);
    // Owning thread: the filter that the next wait for input honours (null: any input).
    void SetWaitFilter(const MessageFilter* filter);

    // Timers of this thread; SetTimer replaces a timer of the same window and id.
    void SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc, uint64_t nowMs);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    bool HasTimer(HWND hwnd, UINT_PTR id);

    void SetPaintPending(HWND hwnd, bool pending);
    // Forgets everything queued for a destroyed window: posted messages, timers and paint.
    void PurgeWindow(HWND hwnd);
    // The thread ended: senders waiting on it get 0, nothing more is accepted.
    void Close();

    // kernel::ThreadWaitHook
    bool HasInput(DWORD wakeMask) override;
    bool HasSentWork() override;
    void RunSentWork() override;
    uint64_t NextDeadlineMs() override;

private:
    bool TakeTimerLocked(const MessageFilter& filter, bool remove, uint64_t now, MSG& out);

    const DWORD threadId_;
    std::mutex lock_;
    struct Posted {
        MSG msg;
        bool input;
    };
    std::deque<Posted> posted_;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    std::vector<QueueTimer> timers_;
    std::vector<HWND> paint_;
    bool quit_ = false;
    int quitCode_ = 0;
    bool closed_ = false;
    bool hasWaitFilter_ = false;
    MessageFilter waitFilter_;
};

// The queue of a thread, or null when it has none.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);
// The calling thread's queue, made (and installed as its wait hook) on first use.
MessageQueue& CurrentQueue();
// Called for each window of a thread that ends, after its queue is closed.
void SetThreadEndHandler(void (*handler)(DWORD threadId));

// True while the calling thread runs a message that another thread sent.
bool InSentMessage();

// Runs a message to a window of the calling thread through its window procedure.
LRESULT CallWindowOfThisThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::user
