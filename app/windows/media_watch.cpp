#include "app/windows/media_watch.h"

#include <atomic>
#include <cctype>
#include <string>

#include "app/shell/profile_settings.h"
#include "platform/debug/debug.h"
#include "platform/files/change_notify.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"
#include "platform/user/user.h"
#include "platform/user/volume_notices.h"

namespace {

constexpr uint64_t kMediaPollMs = 1000;
constexpr DWORD kMediaStopWaitMs = 10000;

bool FolderStillThere(const std::string& folder)
{
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Made by Start on the player's thread before the thread runs; afterwards the thread alone uses the
// drive status and the last medium state, and both sides only read the rest but the stop flag.
struct CMediaWatch::Watch {
    explicit Watch(HKEY dynamicData) : drive(dynamicData) {}
    ~Watch()
    {
        if (thread)
            CloseHandle(thread);
        if (change != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(change);
        if (stopEvent)
            CloseHandle(stopEvent);
    }

    HWND player = nullptr;
    std::string folder;
    HANDLE stopEvent = nullptr;
    HANDLE change = INVALID_HANDLE_VALUE;
    HANDLE thread = nullptr;
    std::atomic<bool> stopped{false};
    CDriveMediaStatus drive;
    int lastMedium = CDriveMediaStatus::kNoDrive;
    uint64_t firstPollMs = 0;  // on the layer's clock
};

CMediaWatch::CMediaWatch(HKEY dynamicData) : dynamicData_(dynamicData) {}

CMediaWatch::~CMediaWatch()
{
    Stop();
}

bool CMediaWatch::Start(HWND player)
{
    Stop();
    auto watch = std::make_shared<Watch>(dynamicData_);
    watch->player = player;
    watch->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!watch->stopEvent)
        return false;
    watch->folder = settings::ReadText(settings::kMediaPath, settings::defaults::kMediaFolder);
    watch->change = FindFirstChangeNotificationA(watch->folder.c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (watch->change == INVALID_HANDLE_VALUE)
        return false;
    const std::string cdPath = settings::ReadText(settings::kCdMediaPath, "");
    watch->drive.SetDrive(cdPath.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(cdPath[0]))));
    watch->lastMedium = watch->drive.Poll();
    // The polls keep to whole seconds from here, wherever the thread happens to be when the clock moves.
    watch->firstPollMs = platform::clock::NowMs() + kMediaPollMs;
    auto* threadsShare = new std::shared_ptr<Watch>(watch);
    watch->thread = CreateThread(nullptr, 0, &CMediaWatch::MediaWatchThread, threadsShare, 0, nullptr);
    if (!watch->thread) {
        delete threadsShare;
        return false;
    }
    watch_ = std::move(watch);
    return true;
}

void CMediaWatch::Stop()
{
    const std::shared_ptr<Watch> watch = std::move(watch_);
    if (!watch)
        return;
    // The flag is set before the event so that the thread tells a stop from a change of the folder.
    if (!watch->stopped.exchange(true))
        SetEvent(watch->stopEvent);
    // Waited for even when the thread stopped by itself: it may not have ended yet.
    if (WaitForSingleObject(watch->thread, kMediaStopWaitMs) == WAIT_TIMEOUT)
        OutputDebugStringA("media watch: the thread did not end in time; its handles close when it does\n");
}

bool CMediaWatch::IsRunning() const
{
    return watch_ && WaitForSingleObject(watch_->thread, 0) == WAIT_TIMEOUT;
}

HANDLE CMediaWatch::ThreadForTests() const
{
    return watch_ ? watch_->thread : nullptr;
}

void CMediaWatch::PollDriveMedium(Watch& watch)
{
    int medium = watch.drive.Poll();
    const int last = watch.lastMedium;
    const auto unknownOrEmpty = [](int state) {
        return state == CDriveMediaStatus::kNoMedium || state == CDriveMediaStatus::kNoAnswer;
    };
    if (unknownOrEmpty(medium) && unknownOrEmpty(last))
        medium = last;
    if (medium == last || watch.drive.Drive() == 0)
        return;
    watch.lastMedium = medium;
    WPARAM event = 0;
    if (unknownOrEmpty(medium))
        event = DBT_DEVICEREMOVECOMPLETE;
    else if (medium == CDriveMediaStatus::kMedium)
        event = DBT_DEVICEARRIVAL;
    if (event != 0 && IsWindow(watch.player))
        platform::user::NotifyVolumeChange(watch.player, event, platform::user::MediumRecord(watch.drive.Drive()));
}

DWORD CMediaWatch::MediaWatchThread(LPVOID parameter)
{
    const std::unique_ptr<std::shared_ptr<Watch>> share(static_cast<std::shared_ptr<Watch>*>(parameter));
    Watch& watch = **share;
    const HANDLE handles[] = {watch.change, watch.stopEvent};
    platform::kernel::WaitOptions options;
    options.deadlineMs = watch.firstPollMs;
    while (!watch.stopped.load()) {
        const DWORD woken = platform::kernel::WaitForHandles(handles, options);
        if (watch.stopped.load())
            break;
        if (woken == WAIT_TIMEOUT && FolderStillThere(watch.folder)) {
            PollDriveMedium(watch);
            options.deadlineMs += kMediaPollMs;
            if (options.deadlineMs <= platform::clock::NowMs())
                options.deadlineMs = platform::clock::NowMs() + kMediaPollMs;
            continue;
        }
        // The folder changed or is gone (or the wait failed): one report, and the player starts anew.
        if (IsWindow(watch.player))
            PostMessageA(watch.player, UM_MEDIA_FOLDER_CHANGED, 0, 0);
        break;
    }
    watch.stopped.store(true);
    return 0;
}
