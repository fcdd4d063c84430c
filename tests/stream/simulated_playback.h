// Playback graphs on the manual clock with the simulated wave-out device: the owner's record of status
// and errors, and a fixture that lets the chain settle after every step of the clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/stream_engine.h"
#include "stream/units/wave_out.h"

namespace playback_test {

struct Owner {
    std::mutex lock;
    std::vector<int> status;
    std::vector<int> positions;
    std::vector<int> errors;
    std::vector<int> finishValues;  // of the finishes that carry a value (abnormal ones)
    static void Status(int code, const void* value, intptr_t user)
    {
        auto* self = reinterpret_cast<Owner*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->status.push_back(code);
        if (code == kAspuStatusPosition)
            self->positions.push_back(*static_cast<const int*>(value));
        if (code == kAspuStatusFinished && value)
            self->finishValues.push_back(*static_cast<const int*>(value));
    }
    static void Error(int code, const char*, intptr_t user)
    {
        auto* self = reinterpret_cast<Owner*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->errors.push_back(code);
    }
    bool Seen(int code)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(status.begin(), status.end(), code) != status.end();
    }
    size_t Count(int code)
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<size_t>(std::count(status.begin(), status.end(), code));
    }
};

class SimulatedPlayback : public ::testing::Test {
protected:
    explicit SimulatedPlayback(int graphType) : graphType_(graphType) {}
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::wave::UseSimulatedWaveOut();
        engine_ = std::make_unique<StreamEngine>(graphType_);
        engine_->SetStatusCallback(&Owner::Status, reinterpret_cast<intptr_t>(&owner_));
        engine_->SetErrCallback(&Owner::Error, reinterpret_cast<intptr_t>(&owner_));
    }
    void TearDown() override
    {
        engine_.reset();
        platform::wave::test::TakePlayedBytes();
        platform::clock::UseRealClock();
    }

    // Lets the chain settle: the device's callbacks have run and the wave output's worker has carried
    // out every command they and the timer posted.
    void Settle()
    {
        auto* waveOut = static_cast<CAspuWaveOut*>(engine_->Graph()->Unit(engine_->Graph()->UnitCount() - 1));
        for (int i = 0; i < 2; ++i) {
            platform::wave::test::WaitForCallbacks();
            waveOut->SyncWithWorker();
        }
    }

    // Moves the clock in steps, letting the chain settle after each, until the condition holds (or a
    // minute of simulated time has passed).
    template <class Condition>
    bool PlayUntil(Condition condition, int stepMs = 50)
    {
        Settle();
        for (int i = 0; i < 60000 / stepMs && !condition(); ++i) {
            platform::test::AdvanceClock(stepMs);
            Settle();
        }
        return condition();
    }

    int graphType_;
    std::unique_ptr<StreamEngine> engine_;
    Owner owner_;
};

}  // namespace playback_test
