// Stream operations playing to the simulated wave-out device on the manual clock: the device plays only
// while the clock advances, so each step lets the chain settle (the device's callbacks delivered, the
// wave output's worker through every command they posted, the CD player's thread through the ticks its
// timer posted, the GUI thread's messages pumped) before the clock moves on. Players of one class share their engine, so any of them reaches the chain that plays.
// A test that includes this links stream_engine (the wave output's worker handshake lives there).
#pragma once

#include <cstdint>
#include <vector>

#include "asp_operation.h"
#include "platform/kernel/threads.h"
#include "platform/win32.h"
#include "stream/engine/stream_engine.h"
#include "stream/units/cd_player.h"
#include "stream/units/wave_out.h"

namespace test_support {

// The wave output at the end of the operation's graph, or null (no engine, another graph).
inline CAspuWaveOut* WaveOutOf(IAspOperation* operation)
{
    StreamEngine* engine = operation != nullptr ? operation->GetEngine() : nullptr;
    StreamGraph* graph = engine != nullptr ? engine->Graph() : nullptr;
    CAspu* unit = graph != nullptr ? graph->Unit(graph->UnitCount() - 1) : nullptr;
    return unit != nullptr && unit->Type() == kAspuWaveOut ? static_cast<CAspuWaveOut*>(unit) : nullptr;
}

// The thread of the CD player that is the operation's graph, or null (no engine, another graph, closed).
inline HANDLE CdPlayerThreadOf(IAspOperation* operation)
{
    StreamEngine* engine = operation != nullptr ? operation->GetEngine() : nullptr;
    StreamGraph* graph = engine != nullptr ? engine->Graph() : nullptr;
    CAspu* unit = graph != nullptr && graph->UnitCount() == 1 ? graph->Unit(0) : nullptr;
    return unit != nullptr && unit->Type() == kAspuCDPlayer ? static_cast<CAspuCDPlayer*>(unit)->Thread() : nullptr;
}

// One round of settling: the device's callbacks, the chain's threads, then the GUI thread's messages.
inline void SettleRound(IAspOperation* operation)
{
    platform::wave::test::WaitForCallbacks();
    if (CAspuWaveOut* waveOut = WaveOutOf(operation))
        waveOut->SyncWithWorker();
    // The player's thread answers a tick with the drive's position, posted to the GUI thread.
    if (HANDLE cdThread = CdPlayerThreadOf(operation))
        platform::kernel::WaitUntilThreadBlocked(cdThread);
    platform::test::PumpUntilIdle();
}

inline void SettleOperation(IAspOperation* operation)
{
    for (int i = 0; i < 2; ++i)
        SettleRound(operation);
}

// As SettleOperation, with the operation looked up again for each round: the messages a round pumps may
// replace it (a library reloaded under the current track).
template <class Lookup>
void SettleCurrentOperation(Lookup lookup)
{
    for (int i = 0; i < 2; ++i)
        SettleRound(lookup());
}

// Advances the clock by `ms` in steps, settling after each.
inline void AdvanceSettled(IAspOperation* operation, uint64_t ms, uint64_t stepMs = 20)
{
    SettleOperation(operation);
    for (uint64_t done = 0; done < ms; done += stepMs) {
        platform::test::AdvanceClock(stepMs < ms - done ? stepMs : ms - done);
        SettleOperation(operation);
    }
}

// Advances the clock in steps until the condition holds or `limitMs` of simulated time have passed.
template <class Condition>
bool PlayUntil(IAspOperation* operation, Condition condition, uint64_t limitMs = 60000, uint64_t stepMs = 20)
{
    SettleOperation(operation);
    for (uint64_t done = 0; done < limitMs && !condition(); done += stepMs) {
        platform::test::AdvanceClock(stepMs);
        SettleOperation(operation);
    }
    return condition();
}

// What the simulated device has played since the last call, as 16-bit samples appended to `out`.
inline void CollectPlayed(std::vector<int16_t>& out)
{
    const std::vector<uint8_t> bytes = platform::wave::test::TakePlayedBytes();
    const size_t at = out.size();
    out.resize(at + bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out[at + i / 2] = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
}

}  // namespace test_support
