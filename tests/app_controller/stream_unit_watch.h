// The worker threads of the stream units that the import and rip jobs run on, so that a test can wait
// until they have done what they can before it moves the manual clock on.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/aspu_factory.h"
#include "stream/engine/aspu_worker.h"
#include "stream/units/ana_cd_ripper.h"

namespace controller_test {

// The units of the stream engines the jobs run on. An operation class keeps one engine, and its units,
// until the engine is destroyed: the units made while a job starts are recorded and waited on by every
// later job of their class. A unit leaves the record before its graph frees it, so the record never
// holds a freed unit.
class StreamUnitWatch {
public:
    static StreamUnitWatch& Instance()
    {
        static StreamUnitWatch* watch = new StreamUnitWatch();
        return *watch;
    }

    // Units are recorded only while a job of the test starts, where its engine is made.
    void Record(bool on) { recording_ = on; }
    std::vector<HANDLE> Threads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<HANDLE> threads;
        for (CAspu* unit : units_) {
            HANDLE thread = nullptr;
            if (auto* worker = dynamic_cast<CAspuWorkerUnit*>(unit))
                thread = worker->WorkerThread();
            else if (auto* analogue = dynamic_cast<CAspuAnaCDRipper*>(unit))
                thread = analogue->Thread();
            if (thread != nullptr)
                threads.push_back(thread);
        }
        return threads;
    }

private:
    StreamUnitWatch()
    {
        SetAspuWatchersForTesting({[this](CAspu* unit) { Made(unit); }, [this](CAspu* unit) { Gone(unit); }});
    }
    void Made(CAspu* unit)
    {
        if (!recording_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        units_.push_back(unit);
    }
    void Gone(CAspu* unit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        units_.erase(std::remove(units_.begin(), units_.end(), unit), units_.end());
    }

    std::atomic<bool> recording_{false};
    std::mutex mutex_;
    std::vector<CAspu*> units_;
};

}  // namespace controller_test
