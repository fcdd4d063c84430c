/*
 * Turns a change of a volume into WM_DEVICECHANGE messages for one window or for all top-level
 * windows of the process. The sender looks up the thread of each target under the window lock,
 * then puts a message object into that thread's queue and returns without waiting. Each message
 * owns a copy of the record.
 */
#include "platform/user/volume_notices.h"

#include <utility>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_table.h"

namespace platform::user {
namespace {

// A sent message nobody waits for, carrying the record its lParam points to.
class QueuedVolumeNotice final : public SentMessage {
public:
    // The base is built first and gets only the address of record_; the copy is complete before
    // the object is queued.
    QueuedVolumeNotice(HWND window, WPARAM event, const DEV_BROADCAST_VOLUME& record)
        : SentMessage(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&record_)), record_(record)
    {
    }

private:
    DEV_BROADCAST_VOLUME record_;
};

bool QueueVolumeNotice(HWND window, DWORD threadId, WPARAM event, const DEV_BROADCAST_VOLUME& record)
{
    auto queue = QueueOfThread(threadId);
    return queue && queue->EnqueueSent(std::make_shared<QueuedVolumeNotice>(window, event, record));
}

}  // namespace

DEV_BROADCAST_VOLUME MediumRecord(char letter)
{
    DEV_BROADCAST_VOLUME record{};
    record.dbcv_size = sizeof record;
    record.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    // Bit 0 is A, so 'c' becomes 'C' and gives 1 << 2 = 4. Any other character leaves the mask 0.
    if (letter >= 'A' && letter <= 'Z')
        record.dbcv_unitmask = DWORD{1} << (letter - 'A');
    record.dbcv_flags = DBTF_MEDIA;
    return record;
}

BOOL NotifyVolumeChange(HWND window, WPARAM event, const DEV_BROADCAST_VOLUME& record)
{
    DWORD threadId = 0;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        if (auto w = LookupWindowLocked(window))
            threadId = w->threadId;
    }
    if (threadId == 0 || !QueueVolumeNotice(window, threadId, event, record))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return TRUE;
}

void BroadcastVolumeChange(WPARAM event, const DEV_BROADCAST_VOLUME& record)
{
    // Handles and threads are copied first, so that nothing is queued while the window table is
    // locked.
    std::vector<std::pair<HWND, DWORD>> targets;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        for (HWND top : TopLevelWindowsLocked()) {
            if (auto w = LookupWindowLocked(top))
                targets.emplace_back(top, w->threadId);
        }
    }
    for (const auto& [window, threadId] : targets)
        QueueVolumeNotice(window, threadId, event, record);
}

}  // namespace platform::user
