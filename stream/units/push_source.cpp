/*
 * Lets an outside producer feed the output ring directly, with an atomic state deciding whether
 * its data is taken. SetParam hands out the entry points and the context, Open and Start lead from
 * closed through stopped to running, and only then do room queries and writes succeed. The
 * producer ends the data with AspPushEnd, the graph's side with End, which also waits for the
 * reader.
 */
#include "stream/units/push_source.h"

#include "stream/engine/asp_buffer.h"

int32_t AspPushQueryFree(void* context, int* size)
{
    auto* unit = static_cast<CAspuPushSource*>(context);
    if (!unit || unit->state_.load() != kAspuRunning)
        return kAspPushNotRunning;
    if (!size || !unit->Output() || unit->Output()->Ring().Capacity() == 0)
        return kAspPushNoSize;
    int free = 0;
    unit->Output()->GetFreeSize(&free);
    // A request for 4096 bytes with 1000 free answers kAspPushShort and sets *size to 1000; a
    // request that fits leaves it alone.
    if (free < *size) {
        *size = free;
        return kAspPushShort;
    }
    return kAspPushDone;
}

int32_t AspPushWrite(void* context, const void* data, int length)
{
    auto* unit = static_cast<CAspuPushSource*>(context);
    if (!unit || unit->state_.load() != kAspuRunning)
        return kAspPushNotRunning;
    if (length < 0 || (length > 0 && !data))
        return kAspPushDidNotFit;
    int room = length;
    // Checks for room first so that a block goes in whole or not at all. This relies on the single
    // producer thread: nobody else can use up the room between check and write.
    const int32_t check = AspPushQueryFree(context, &room);
    if (check != kAspPushDone)
        return check;
    int written = 0;
    unit->Output()->Write(static_cast<uint32_t>(length), &written, data);
    return written == length ? kAspPushDone : kAspPushDidNotFit;
}

int32_t AspPushEnd(void* context, int32_t code)
{
    auto* unit = static_cast<CAspuPushSource*>(context);
    if (!unit || !unit->Output())
        return kAspPushDone;
    // A normal end keeps the data already written ahead of the end mark; any other code discards
    // it and reports an error. Neither changes the unit's state.
    if (code == kAspPushNormalEnd) {
        unit->ReportStatus(kAspuStatusDrained, nullptr);
        unit->Output()->MarkEnd();
        return kAspPushDone;
    }
    unit->Output()->Reset();
    unit->Output()->MarkEnd();
    unit->ReportError(830, 441);
    return kAspPushDone;
}

int CAspuPushSource::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        // The values are addresses to write to, so a null one is skipped.
        if (!values[i])
            continue;
        switch (ids[i]) {
        case 32000: *static_cast<AspPushWriteFn*>(values[i]) = &AspPushWrite; break;
        case 32001: *static_cast<AspPushQueryFreeFn*>(values[i]) = &AspPushQueryFree; break;
        case 32002: *static_cast<AspPushEndFn*>(values[i]) = &AspPushEnd; break;
        case 32003: *static_cast<void**>(values[i]) = this; break;
        default: break;
        }
    }
    return 0;
}

int CAspuPushSource::Open()
{
    Trace("Open");
    const int s = state_.load();
    if (s == kAspuRunning || s == kAspuStopped || s == kAspuPaused) {
        state_.store(kAspuClosed);
        return -1;
    }
    state_.store(kAspuStopped);
    return 0;
}

int CAspuPushSource::Close()
{
    Trace("Close");
    // Only a stopped unit becomes closed; a running or paused one keeps its state, though the
    // answer is 0 as well.
    int expected = kAspuStopped;
    state_.compare_exchange_strong(expected, kAspuClosed);
    return 0;
}

int CAspuPushSource::Start()
{
    Trace("Start");
    if (state_.load() != kAspuStopped)
        return -1;
    // Empties the ring before the state admits the producer; the other way round, its first block
    // could be wiped.
    if (Output())
        Output()->Reset();
    state_.store(kAspuRunning);
    return 0;
}

int CAspuPushSource::End()
{
    Trace("End");
    int s = state_.load();
    for (;;) {
        if (s == kAspuStopped)
            return 0;
        if (s == kAspuClosed)
            return -1;
        // A failed exchange reloads s, so a Pause or Resume that slips in between is seen and the
        // checks are repeated.
        if (state_.compare_exchange_weak(s, kAspuStopped))
            break;
    }
    if (Output()) {
        // The end is marked before the wait so that the reader can find it and let go.
        Output()->MarkEnd();
        // Return only once the converter has stopped reading the pushed data, with a limit so that
        // a converter that never lets go cannot hang the caller.
        Output()->Ring().WaitConsumerIdle(kDrainWaitMs);
    }
    return 0;
}

// While paused, writes are refused with kAspPushNotRunning, but the data already in the ring stays
// there.
int CAspuPushSource::Pause()
{
    Trace("Pause");
    int expected = kAspuRunning;
    return state_.compare_exchange_strong(expected, kAspuPaused) ? 0 : -1;
}

int CAspuPushSource::Resume()
{
    Trace("Resume");
    int expected = kAspuPaused;
    return state_.compare_exchange_strong(expected, kAspuRunning) ? 0 : -1;
}
