// The card events a host hears from Halyard.so's device callback, and a wait that moves the layer's
// clock a monitor pass at a time until enough of them came.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/clock.h"

namespace cardplug_test {

struct DeviceEvents {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<uint32_t, uint32_t>> seen; // (event, drive)
    std::vector<uint32_t> devices;                    // the device number of each
    static void Callback(uint32_t device, uint32_t event, uint32_t drive, uintptr_t user)
    {
        auto* e = reinterpret_cast<DeviceEvents*>(user);
        std::lock_guard lock(e->m);
        e->seen.emplace_back(event, drive);
        e->devices.push_back(device);
        e->cv.notify_all();
    }
    // Waits, without moving the clock, until `count` events were seen; the bound only ends a test whose
    // event never comes.
    bool Await(size_t count)
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(120), [&] { return seen.size() >= count; });
    }
    // Moves the layer's clock a pass at a time until `count` events were seen. Passes that come while
    // the monitor is still busy are made up later, so a slow machine only sees more passes; the bound on
    // the real time only ends a test whose event never comes.
    bool WaitFor(size_t count)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit) {
            {
                std::unique_lock lock(m);
                if (cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return seen.size() >= count; }))
                    return true;
            }
            platform::clock::Advance(1000);
        }
        return false;
    }
    size_t Count()
    {
        std::lock_guard lock(m);
        return seen.size();
    }
};

} // namespace cardplug_test
