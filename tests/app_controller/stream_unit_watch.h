// The worker threads of the stream units that the import and rip jobs run on, so that a test can wait
// until they have done what they can before it moves the manual clock on.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/aspu_factory.h"
#include "stream/engine/aspu_worker.h"
#include "stream/units/ana_cd_ripper.h"

namespace controller_test {

// The units of the stream engines the jobs run on. An operation class keeps one engine, and its units,
// until the engine is destroyed; whenever an engine is made (also inside a call that ends a job, which
// may make the engine of an operation that never ran) its units are recorded, and a unit leaves the
// record before its graph frees it, so the record never holds a freed unit.
class StreamUnitWatch {
public:
    static StreamUnitWatch& Instance()
    {
        static StreamUnitWatch* watch = new StreamUnitWatch();
        return *watch;
    }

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
        std::lock_guard<std::mutex> lock(mutex_);
        units_.push_back(unit);
    }
    void Gone(CAspu* unit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        units_.erase(std::remove(units_.begin(), units_.end(), unit), units_.end());
    }

    std::mutex mutex_;
    std::vector<CAspu*> units_;
};

}  // namespace controller_test
