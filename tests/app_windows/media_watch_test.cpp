// The watch of the media folder and the CD drive on the layer's manual clock: one report per change of
// the folder, a vanished folder seen within a second, the CD drive's medium changes as volume notices
// that never make the watcher wait for the player, and starts and stops that leave no handle behind.
#include "app/windows/media_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "platform/user/volume_notices.h"
#include "tests/support/temp_folder.h"

namespace {

struct WatchedPlayerMessage {
    UINT message;
    WPARAM wParam;
    DWORD unitMask;  // WM_DEVICECHANGE: the record's, read while the notice runs
    WORD flags;
    bool operator==(const WatchedPlayerMessage&) const = default;
};

std::vector<WatchedPlayerMessage> g_watchedPlayerHeard;

LRESULT WatchedPlayerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_MEDIA_FOLDER_CHANGED) {
        g_watchedPlayerHeard.push_back({message, wParam, 0, 0});
    } else if (message == WM_DEVICECHANGE) {
        const auto* record = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
        EXPECT_EQ(record->dbcv_size, sizeof(DEV_BROADCAST_VOLUME));
        EXPECT_EQ(record->dbcv_devicetype, DBT_DEVTYP_VOLUME);
        g_watchedPlayerHeard.push_back({message, wParam, record->dbcv_unitmask, record->dbcv_flags});
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

const WatchedPlayerMessage kFolderChanged{UM_MEDIA_FOLDER_CHANGED, 0, 0, 0};
const WatchedPlayerMessage kDiscInD{WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 1u << 3, DBTF_MEDIA};
const WatchedPlayerMessage kDiscOutOfD{WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 1u << 3, DBTF_MEDIA};

class MediaWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        platform::clock::UseManualClock();
        platform::registry::SetStorageFolder(temp_.File("registry"));
        platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
        platform::drives::ClearDrives();
        std::filesystem::create_directories(temp_.File("media/sub"));
        std::filesystem::create_directories(temp_.File("disc"));
        std::ofstream(temp_.File("media/a.sdi")) << "x";
        platform::drives::MapDirectoryDrive('M', temp_.path());
        platform::profile::WriteProfileString("Settings", "MediaPath", "M:\\media");
        platform::profile::WriteProfileString("Settings", "CDMediaPath", "d:\\");
        // The dynamic device configuration of a CD drive D: without automatic insert notification.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "DynData", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &dynamic_,
                                  nullptr),
                  ERROR_SUCCESS);
        SetValue("DynData\\Config Manager\\Enum\\C29A3F10", "HardWareKey", REG_SZ, {'C', 'D', 0});
        SetValue("Enum\\CD", "CurrentDriveLetterAssignment", REG_SZ, {'D', 0});
        SetValue("Enum\\CD", "DeviceType", REG_BINARY, {5});
        SetValue("Enum\\CD", "AutoInsertNotification", REG_BINARY, {0});

        WNDCLASSA c{};
        c.lpfnWndProc = WatchedPlayerProc;
        c.lpszClassName = "MediaWatchTestPlayer";
        RegisterClassA(&c);
        player_ = CreateWindowExA(0, "MediaWatchTestPlayer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        platform::test::PumpUntilIdle();
        g_watchedPlayerHeard.clear();
    }
    void TearDown() override
    {
        watch_.reset();
        DestroyWindow(player_);
        RegCloseKey(dynamic_);
        platform::drives::ClearDrives();
        platform::profile::SetRegistryKey(nullptr, nullptr);
        platform::clock::UseRealClock();
    }

    void SetValue(const std::string& path, const char* name, DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The disc is in while the drive's root exists.
    void SetDisc(bool in)
    {
        if (in)
            platform::drives::MapDirectoryDrive('D', temp_.File("disc"), DRIVE_CDROM);
        else
            platform::drives::UnmapDrive('D');
    }
    // Lets the watcher take in what happened (answers whether it still runs), then hears the player.
    bool Settle()
    {
        const bool running = platform::kernel::WaitUntilThreadBlocked(watch_->ThreadForTests());
        platform::test::PumpUntilIdle();
        return running;
    }
    // Moves the clock and lets the watcher take it in.
    bool Advance(uint64_t ms)
    {
        platform::clock::Advance(ms);
        return Settle();
    }
    static DWORD Handles()
    {
        DWORD count = 0;
        GetProcessHandleCount(GetCurrentProcess(), &count);
        return count;
    }

    test_support::TempFolder temp_{"orvella-watch"};
    HKEY dynamic_ = nullptr;
    HWND player_ = nullptr;
    std::unique_ptr<CMediaWatch> watch_;
};

TEST_F(MediaWatch, ARenameInTheFolderPostsOneChangeAndEndsTheWatch)
{
    watch_ = std::make_unique<CMediaWatch>(dynamic_);
    ASSERT_TRUE(watch_->Start(player_));
    ASSERT_TRUE(CreateDirectoryA("M:\\media\\sub\\deeper", nullptr));  // sub-folders are not watched
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(g_watchedPlayerHeard.empty());

    ASSERT_TRUE(MoveFileA("M:\\media\\a.sdi", "M:\\media\\b.sdi"));
    EXPECT_FALSE(Settle()) << "the watcher ends after its report";
    ASSERT_TRUE(MoveFileA("M:\\media\\b.sdi", "M:\\media\\c.sdi"));
    platform::test::PumpUntilIdle();
    EXPECT_EQ(g_watchedPlayerHeard, std::vector<WatchedPlayerMessage>{kFolderChanged});
    EXPECT_FALSE(watch_->IsRunning());

    // The player starts anew after each report.
    ASSERT_TRUE(watch_->Start(player_));
    EXPECT_TRUE(watch_->IsRunning());
    ASSERT_TRUE(CreateDirectoryA("M:\\media\\new folder", nullptr));
    EXPECT_FALSE(Settle());
    EXPECT_EQ(g_watchedPlayerHeard, (std::vector<WatchedPlayerMessage>{kFolderChanged, kFolderChanged}));
    const uint64_t before = platform::clock::NowMs();
    watch_->Stop();
    EXPECT_EQ(platform::clock::NowMs(), before);
}

TEST_F(MediaWatch, AVanishedFolderIsSeenWithinASecond)
{
    std::filesystem::remove(temp_.File("media/a.sdi"));
    std::filesystem::remove(temp_.File("media/sub"));
    watch_ = std::make_unique<CMediaWatch>(dynamic_);
    ASSERT_TRUE(watch_->Start(player_));
    platform::clock::Advance(400);
    ASSERT_TRUE(RemoveDirectoryA("M:\\media"));
    EXPECT_TRUE(Advance(599));
    EXPECT_TRUE(g_watchedPlayerHeard.empty());
    EXPECT_FALSE(Advance(1));
    EXPECT_EQ(g_watchedPlayerHeard, std::vector<WatchedPlayerMessage>{kFolderChanged});
}

TEST_F(MediaWatch, TheDiscComingAndGoingIsANoticeWithItsOwnRecord)
{
    watch_ = std::make_unique<CMediaWatch>(dynamic_);
    ASSERT_TRUE(watch_->Start(player_));
    EXPECT_TRUE(Advance(1000));
    EXPECT_TRUE(g_watchedPlayerHeard.empty());
    SetDisc(true);
    EXPECT_TRUE(Advance(1000));
    SetDisc(false);
    EXPECT_TRUE(Advance(1000));
    EXPECT_EQ(g_watchedPlayerHeard, (std::vector<WatchedPlayerMessage>{kDiscInD, kDiscOutOfD}));

    // A drive that tells of its media changes itself is left to the system.
    SetValue("Enum\\CD", "AutoInsertNotification", REG_BINARY, {1});
    SetDisc(true);
    EXPECT_TRUE(Advance(1000));
    SetDisc(false);
    EXPECT_TRUE(Advance(1000));
    EXPECT_EQ(g_watchedPlayerHeard.size(), 2u);
}

// Both the stopping thread and the watcher blocked: nothing but the clock can end the stop's wait, so
// the clock is moved, and the test sees by how much.
struct StopWatchdog {
    HANDLE stopper = nullptr;
    HANDLE watcher = nullptr;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> moved{0};

    static DWORD Run(LPVOID parameter)
    {
        auto& dog = *static_cast<StopWatchdog*>(parameter);
        while (!dog.done.load() && platform::kernel::WaitUntilThreadBlocked(dog.stopper)) {
            if (dog.done.load())
                break;
            if (platform::kernel::WaitUntilThreadBlocked(dog.watcher) && !dog.done.load() &&
                platform::kernel::WaitUntilThreadBlocked(dog.stopper) && !dog.done.load()) {
                platform::clock::Advance(1000);
                dog.moved += 1000;
            }
        }
        return 0;
    }
};

TEST_F(MediaWatch, AStopWhileANoticeIsDueReturnsAtOnce)
{
    watch_ = std::make_unique<CMediaWatch>(dynamic_);
    ASSERT_TRUE(watch_->Start(player_));
    HANDLE watcher = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), watch_->ThreadForTests(), GetCurrentProcess(), &watcher, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    SetDisc(true);
    // The watcher finds the disc while this thread, the player's, is not looking at its queue.
    platform::clock::Advance(1000);
    EXPECT_TRUE(platform::kernel::WaitUntilThreadBlocked(watcher));

    StopWatchdog dog;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &dog.stopper, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    dog.watcher = watcher;
    HANDLE watchdog = CreateThread(nullptr, 0, &StopWatchdog::Run, &dog, 0, nullptr);
    const uint64_t before = platform::clock::NowMs();
    watch_->Stop();
    const uint64_t after = platform::clock::NowMs();
    dog.done = true;
    WaitForSingleObject(watchdog, INFINITE);
    EXPECT_EQ(after - before, 0u) << "the stop waited for the clock";
    EXPECT_EQ(dog.moved.load(), 0u);
    EXPECT_EQ(WaitForSingleObject(watcher, 0), WAIT_OBJECT_0) << "the stop returned before the watcher ended";
    platform::test::PumpUntilIdle();
    EXPECT_EQ(g_watchedPlayerHeard, std::vector<WatchedPlayerMessage>{kDiscInD});
    CloseHandle(watchdog);
    CloseHandle(dog.stopper);
    CloseHandle(watcher);
}

TEST_F(MediaWatch, StartsAndStopsLeaveNoHandleBehind)
{
    watch_ = std::make_unique<CMediaWatch>(dynamic_);
    const DWORD before = Handles();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(watch_->Start(player_));
        if (round % 3 == 1) {
            const std::string name = "M:\\media\\round" + std::to_string(round);
            ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr));
            EXPECT_FALSE(Settle());
        } else if (round % 3 == 2) {
            ASSERT_TRUE(watch_->Start(player_));  // a start stops the running watch first
        }
        watch_->Stop();
        EXPECT_FALSE(watch_->IsRunning());
    }
    watch_->Stop();  // a second stop does nothing
    EXPECT_EQ(Handles(), before);

    platform::profile::WriteProfileString("Settings", "MediaPath", "M:\\nowhere");
    EXPECT_FALSE(watch_->Start(player_));  // no folder to watch: the watch stays off
    EXPECT_FALSE(watch_->IsRunning());
    EXPECT_EQ(Handles(), before);
    platform::test::PumpUntilIdle();
    EXPECT_EQ(g_watchedPlayerHeard.size(), 7u);  // one per created folder
}

}  // namespace
