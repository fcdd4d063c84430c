#include "platform/user/builtin_class.h"

#include <atomic>
#include <mutex>

namespace platform::user {
namespace {

// Filled while the layer loads (one thread), read afterwards under g_lock.
BuiltInClass* g_first = nullptr;
BuiltInClass* g_last = nullptr;
std::atomic<bool> g_registered{false};
std::mutex g_lock;
thread_local bool t_registering = false;

}  // namespace

BuiltInClass::BuiltInClass(void (*registerClass)()) : registerClass_(registerClass)
{
    if (g_registered.load(std::memory_order_acquire)) {
        registerClass_();  // made after the table was first used
        return;
    }
    (g_last != nullptr ? g_last->next_ : g_first) = this;
    g_last = this;
}

void RegisterBuiltInClasses()
{
    if (g_registered.load(std::memory_order_acquire) || t_registering)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_registered.load(std::memory_order_relaxed))
        return;
    t_registering = true;
    for (BuiltInClass* entry = g_first; entry != nullptr; entry = entry->next_)
        entry->registerClass_();
    t_registering = false;
    g_registered.store(true, std::memory_order_release);
}

}  // namespace platform::user
