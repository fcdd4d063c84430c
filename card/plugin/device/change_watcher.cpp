/*
 * Runs a thread that sleeps on a folder notification and treats it only as a hint:
 * CardFilesChanged decides whether anything differs. Start records the current state, arms the
 * notification and then starts the thread; Run compares, reloads under the table mutex and calls
 * notify_ after giving the table back. Every wait in Run also watches stop_, so the destructor,
 * which sets it and waits for the thread, is not held up by a mutex someone else owns.
 */
#include "card/plugin/device/change_watcher.h"

#include <string>

#include "card/plugin/device/device_table.h"
#include "card/plugin/device/mutex_wait.h"
#include "card/plugin/sdaudio/card_files.h"
#include "platform/files/change_notify.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

namespace cardplug {

namespace {

constexpr DWORD kPauseMs = 1000;

std::string Folder(unsigned drive) { return std::string(1, char('@' + drive)) + ":\\SD_AUDIO"; }

} // namespace

void ChangeWatcher::RecordAndArm()
{
    CardFilesChanged(slot_, true);
    if (notification_ != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(notification_);
    // Recording comes before arming: a change in between raises no notification but differs from
    // the record, so the next comparison finds it. In the other order it could be recorded as
    // already known.
    notification_ = FindFirstChangeNotificationA(
        Folder(drive_).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

std::unique_ptr<ChangeWatcher> ChangeWatcher::Start(int slot, Notify notify)
{
    if (slot < 0 || slot >= kDeviceSlots)
        return nullptr;
    const unsigned drive = Devices().slots[slot].info.drive;
    if (drive < 1 || drive > 26)
        return nullptr;
    std::unique_ptr<ChangeWatcher> w(new ChangeWatcher);
    w->slot_ = slot;
    w->drive_ = drive;
    w->notify_ = std::move(notify);
    w->RecordAndArm();
    // Manual reset, so once set it ends each later wait of the thread too.
    w->stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    w->started_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    w->callbackMutex_ = CreateMutexA(nullptr, FALSE, kCallbackMutexName);
    if (w->stop_ == nullptr || w->started_ == nullptr || w->callbackMutex_ == nullptr)
        return nullptr;
    w->running_ = true;
    w->thread_ = CreateThread(nullptr, 0, &ChangeWatcher::ThreadMain, w.get(), 0, nullptr);
    if (w->thread_ == nullptr) {
        w->running_ = false;
        return nullptr;
    }
    WaitForSingleObject(w->started_, INFINITE);
    return w;
}

ChangeWatcher::~ChangeWatcher()
{
    running_ = false;
    if (stop_ != nullptr)
        SetEvent(stop_);
    if (thread_ != nullptr) {
        // The thread uses this object and its handles until it ends, so they are closed after this
        // wait. Destroying the watcher from inside notify_ would make the thread wait for itself.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    for (HANDLE h : {stop_, started_, callbackMutex_}) {
        if (h != nullptr)
            CloseHandle(h);
    }
    if (notification_ != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(notification_);
}

DWORD WINAPI ChangeWatcher::ThreadMain(void* self)
{
    static_cast<ChangeWatcher*>(self)->Run();
    return 0;
}

void ChangeWatcher::Run()
{
    SetEvent(started_);
    while (running_) {
        if (notification_ == INVALID_HANDLE_VALUE) {
            RecordAndArm();
            WaitForSingleObject(stop_, kPauseMs);
            continue;
        }
        // A change made during the last pause has already reset nothing: the comparison sees it
        // before the thread waits for the next notification.
        if (!CardFilesChanged(slot_, false)) {
            HANDLE waits[2] = {notification_, stop_};
            WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (!running_)
                return;
        }
        // While CardState is not 0 the change stays unrecorded, so the next turn skips the wait
        // for a notification and looks again after the pause.
        if (CardFilesChanged(slot_, false) && CardState(Devices().slots[slot_]) == 0) {
            // Callback mutex first, then the table, the order the device monitor uses too; the
            // reverse could deadlock the two threads.
            if (!TakeMutex(callbackMutex_, stop_))
                return;
            // The table too, unless a stop comes first: a stop never waits for a held table.
            bool changed = false;
            if (running_ && TakeMutex(TableMutexHandle(), stop_)) {
                // The same comparison under the table, keeping the new values, before the reload.
                changed = CardFilesChanged(slot_, true);
                if (changed)
                    ReloadCard(slot_);
                ReleaseTable();
            }
            if (changed && running_ && notify_)
                notify_(slot_);
            ReleaseMutex(callbackMutex_);
            if (!running_)
                return;
        }
        WaitForSingleObject(stop_, kPauseMs);
        if (!running_)
            return;
        FindNextChangeNotification(notification_);
    }
}

} // namespace cardplug
