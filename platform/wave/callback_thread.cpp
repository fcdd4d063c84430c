// The thread that runs device callbacks, as the system's callback thread would: in posting order, one at
// a time, never on the thread of the call that caused them.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/wave/wave_port.h"

namespace platform::wave {
namespace {

class CallbackThread {
public:
    void Post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        queue_.push_back(std::move(call));
        ++posted_;
        wake_.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (std::this_thread::get_id() == thread_.get_id())
            return;
        const uint64_t target = posted_;
        done_.wait(guard, [&] { return finished_ >= target; });
    }

private:
    [[noreturn]] void Run()
    {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return !queue_.empty(); });
            auto call = std::move(queue_.front());
            queue_.pop_front();
            guard.unlock();
            call();
            guard.lock();
            ++finished_;
            done_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    uint64_t posted_ = 0;
    uint64_t finished_ = 0;
    std::thread thread_;
};

CallbackThread& Instance()
{
    // Lives for the whole process: callbacks may be posted while static objects are destroyed.
    static auto* instance = new CallbackThread;
    return *instance;
}

}  // namespace

void PostCallback(std::function<void()> call) { Instance().Post(std::move(call)); }

}  // namespace platform::wave

void platform::wave::test::WaitForCallbacks() { Instance().WaitIdle(); }
