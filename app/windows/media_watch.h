// The watch of the media folder and the CD drive for the player window. Each watch runs one worker
// thread that posts UM_MEDIA_FOLDER_CHANGED to the player once a file or folder in the media folder
// appears, vanishes or is renamed, or once the folder itself is gone (seen within a second), and then
// ends; once a second it also asks the drive media status about the CD drive and turns a change of
// medium into a volume notice (WM_DEVICECHANGE, DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE with the
// media flag). Where that status has no answer (every system the layer runs on) the layer itself tells
// the windows of disc changes, and the watch reports none.
//
// The thread never waits for the player: both reports are queued for the player's thread, the notice
// with its own copy of the volume record. Each watch keeps its own state, shared with its thread until
// both let go, so a stop never closes a handle under a running thread and an ending thread never marks a
// newer watch stopped.
#pragma once

#include <memory>

#include "app/model/drive_media_status.h"
#include "platform/user/user_types.h"

constexpr UINT UM_MEDIA_FOLDER_CHANGED = 0x46D;

class CMediaWatch {
public:
    // `dynamicData`: the root of the dynamic device configuration the drive media status reads.
    explicit CMediaWatch(HKEY dynamicData = HKEY_DYN_DATA);
    ~CMediaWatch();
    CMediaWatch(const CMediaWatch&) = delete;
    CMediaWatch& operator=(const CMediaWatch&) = delete;

    // Stops the running watch, then watches Settings/MediaPath for `player` (file and folder names, not
    // in sub-folders) and the drive of the first letter of Settings/CDMediaPath. False when the stop
    // event or the folder's change notification cannot be made: the watch stays off until the next start.
    bool Start(HWND player);
    // Tells the thread to stop and waits for it, at most 10000 ms on the layer's clock; the watch's
    // handles close once the thread has ended, however long that takes. Returns at once when the thread
    // has ended.
    void Stop();
    // A watch was started and its thread has not ended.
    bool IsRunning() const;
    // The running watch's thread, for tests that wait until it is blocked; null when none.
    HANDLE ThreadForTests() const;

private:
    struct Watch;
    static DWORD MediaWatchThread(LPVOID parameter);
    static void PollDriveMedium(Watch& watch);

    HKEY dynamicData_;
    std::shared_ptr<Watch> watch_;
};
