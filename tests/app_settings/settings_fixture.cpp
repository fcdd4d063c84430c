/*
 * Sets up the user state, drive table and player services, then runs the real player on a clock
 * the test moves, and takes the player and its surroundings down afterwards. SetUp() only
 * prepares, so a test can still change the profile or fill image_ before StartPlayer() builds the
 * player from them. A modal dialog holds up the code that opens it, so Steps() has to be called
 * before the dialog opens. Boxes() then tells what was asked meanwhile.
 */
#include "tests/app_settings/settings_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/controller/mixer_volume.h"
#include "app/controller/player_command_window.h"
#include "app/shell/profile_settings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/drives/drives.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "tests/support/aac_encode.h"
#include "tests/support/app_user_state.h"
#include "tests/support/clock_steps.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/player_devices.h"
#include "tests/support/player_resources.h"

namespace settings_test {

void SettingsTest::SetUp()
{
    test_support::UseTestUserState(temp_);
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    test_support::UseSimulatedPlayerDevices();
    platform::drives::ClearDrives();
    std::filesystem::create_directories(drive_.File("music"));
    std::filesystem::create_directories(drive_.File("cd1"));
    std::filesystem::create_directories(drive_.File("cd2"));
    std::filesystem::create_directories(drive_.File("net"));
    // C: stands for the root subfolder, not for drive_ itself, so the stored media path C:\music
    // is root/music on the host.
    platform::drives::MapDirectoryDrive('C', drive_.File("root"), DRIVE_FIXED);
    std::filesystem::create_directories(drive_.File("root/music"));
    platform::drives::MapDirectoryDrive('D', drive_.File("cd1"), DRIVE_CDROM);
    platform::drives::MapDirectoryDrive('E', drive_.File("cd2"), DRIVE_CDROM);
    platform::drives::MapDirectoryDrive('R', drive_.File("net"), DRIVE_REMOTE);
    settings::WriteText(settings::kMediaPath, "C:\\music");
    ASSERT_TRUE(test_support::LoadPlayerResources(&libraries_));
    PlayerServices services;
    services.runToolDialog = DefaultServicesOfPlayer().runToolDialog;
    // An unexpected message is recorded as a failure and answered with IDOK, so the player's code
    // goes on instead of waiting for a click.
    services.showMessage = [](HWND, UINT text, UINT, UINT) {
        ADD_FAILURE() << "the player showed message " << text;
        return IDOK;
    };
    SetPlayerServices(services);
    platform::shell::test::ClearAnswers();
}

void SettingsTest::TearDown()
{
    platform::dialogs::SetModalIdleHandler(nullptr);
    // The player goes while its services, drives and resource modules are still in place; the pump
    // then handles messages left in the queue.
    player_.reset();
    Pump();
    SetPlayerServices(DefaultServicesOfPlayer());
    CPlayerCommandWnd::SetBusyWait(nullptr);
    CMixerVolume::ResetProcessState();
    if (image_)
        scsi::DetachDisk(kCardLetter);
    image_.reset();
    platform::drives::ClearDrives();
    for (HMODULE module : libraries_)
        FreeLibrary(module);
    platform::shell::test::ClearAnswers();
    platform::clock::UseRealClock();
    platform::profile::SetRegistryKey(nullptr, nullptr);
}

void SettingsTest::Pump()
{
    platform::test::PumpUntilIdle();
}

bool SettingsTest::RunUntil(const std::function<bool()>& done)
{
    return test_support::AdvanceClockUntil(done);
}

void SettingsTest::StartPlayer(bool withCard)
{
    if (withCard) {
        if (!image_)
            image_ = std::make_unique<fat_test::CardImage>(16, 16 * 1024, "CARD");
        image_->MapAs(kCardLetter, false);
    }
    player_ = std::make_unique<CPlayerDlg>();
    ASSERT_TRUE(player_->CreatePlayer(nullptr));
    player_->OnStartupSettings();
    Pump();
    if (withCard) {
        // Waiting for readiness alone would not show that the card was seen, so the card is
        // awaited first. A failed ASSERT leaves only StartPlayer(), not the test that called it.
        ASSERT_TRUE(RunUntil([&] { return Controller().CardDrives().Drives().size() == 1; }));
    }
    ASSERT_TRUE(RunUntil([&] { return Controller().Ready() != 0; }));
}

void SettingsTest::Steps(std::vector<Step> steps)
{
    steps_.Install(std::move(steps));
}

std::vector<std::string> SettingsTest::Boxes()
{
    std::vector<std::string> out;
    for (const auto& box : platform::shell::test::TakeAskedBoxes())
        out.push_back(box.text + "|" + box.caption);
    return out;
}

std::string SettingsTest::Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<const char*>(text);
}

void SettingsTest::ClickArrow(HWND spin, int arrow)
{
    RECT r{};
    ::GetClientRect(spin, &r);
    // The upper half of the control counts as up and the lower as down; the click goes to the
    // middle of the half. With a height of 20, y is 5 for up and 15 for down.
    const LPARAM at = MAKELPARAM(r.right / 2, arrow > 0 ? r.bottom / 4 : r.bottom * 3 / 4);
    ::SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(spin, WM_LBUTTONUP, 0, at);
}

}  // namespace settings_test
