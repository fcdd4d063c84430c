/*
 * Holds the one set of job makers, built by DefaultJobMakers on first use, and tells from the play
 * state whether a job may start.
 */
#include "core/library/library_jobs.h"

#include "event_manager.h"

namespace zov {

LibraryJobMakers& JobMakers()
{
    static LibraryJobMakers makers = DefaultJobMakers();
    return makers;
}

bool PlayerIsBusy(IEventManager* eventManager)
{
    int32_t state = 0;
    // Without a manager, or when it gives no state, the player counts as idle.
    if (eventManager == nullptr || eventManager->GetPlayState(&state) != S_OK)
        return false;
    switch (state) {
    case 1: case 2: case 5: case 6: case 7: case 8: case 9:
        return true;
    default:
        return false;
    }
}

}  // namespace zov
