// Device-change notices of volumes (WM_DEVICECHANGE with a volume record), as the system sends them when
// a disc comes or goes. A notice reaches its window without the sender waiting: the window's thread runs
// it, as a message sent to it, with its own copy of the record, the next time it looks at its queue (any
// message wait, PeekMessage, GetMessage). A sender on any thread can therefore report a change while the
// window's thread is busy or waits on the sender, and the record never outlives its sender's frame.
#pragma once

#include "platform/user/user_types.h"

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_VOLUME = 2;
constexpr WORD DBTF_MEDIA = 0x0001;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

struct DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask;  // bit 0 is A:
    WORD dbcv_flags;
};
static_assert(sizeof(DEV_BROADCAST_VOLUME) == 20);

namespace platform::user {

// The record of a medium's change in the drive `letter` ('A'-'Z').
DEV_BROADCAST_VOLUME MediumRecord(char letter);
// Queues the notice for `window` (a window of this process) and returns at once; FALSE when there is no
// such window or its thread has ended.
BOOL NotifyVolumeChange(HWND window, WPARAM event, const DEV_BROADCAST_VOLUME& record);
// Queues the notice for every top-level window of this process, as the system broadcasts it.
void BroadcastVolumeChange(WPARAM event, const DEV_BROADCAST_VOLUME& record);

}  // namespace platform::user
