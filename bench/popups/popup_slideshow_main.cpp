// popup-slideshow WORK TRACK: the player, headless on the layer's manual clock with the simulated sound
// device, plays TRACK (a layer path in the media folder WORK/media) with the picture pop-up attached,
// waits until the pop-up shows, then turns the pages with the pop-up's next-page action until it is back
// at the first, painting each. Prints "pages N" (the distinct pages shown) and exits 0 when every page of
// the track's sequence showed with its pixels, 1 otherwise.
#include <cstdio>
#include <set>
#include <string>

#include "app/controller/library_controller.h"
#include "app/controller/player_command_window.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/popups/picture_dialog.h"
#include "bench/common/input_paths.h"
#include "core/util/bstr_text.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "tests/support/current_operation.h"
#include "tests/support/player_resources.h"
#include "tests/support/stream/operation_playback.h"

namespace {

void StepSlideshowClock(CLibraryController& controller, uint64_t ms)
{
    platform::test::AdvanceClock(ms);
    test_support::SettleOperation(test_support::CurrentTrackOperation(controller));
    platform::test::PumpUntilIdle();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: popup-slideshow WORK TRACK\n");
        return 2;
    }
    const std::string work = argv[1];
    if (!benchsupport::NeedFolder("popup-slideshow", work + "/media"))
        return 1;
    platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisRun.so");
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::clock::UseManualClock();
    platform::wave::UseSimulatedWaveOut({});
    platform::mixer::UseSimulatedMixer();
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(work + "/media").c_str());
    settings::WriteInt(settings::kCheckBoxes, settings::kShowPictures);
    CPlayerCommandWnd::SetBusyWait([](DWORD ms) { platform::clock::Advance(ms); });
    if (!test_support::LoadPlayerResources()) {
        std::fprintf(stderr, "popup-slideshow: the player's resources cannot be loaded\n");
        return 1;
    }
    HWND owner = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    size_t shown = 0;
    bool complete = false;
    {
        CPlayerDlg player;
        player.SetCommandLineFile(argv[2]);
        if (!player.CreatePlayer(CWnd::FromHandle(owner))) {
            std::fprintf(stderr, "popup-slideshow: the player window cannot be made\n");
            return 1;
        }
        player.OnStartupSettings();
        CPictureDlg& popup = player.PicturePopup();
        for (int ms = 0; ms < 20000 && !(popup.Exists() && IsWindowVisible(popup.m_hWnd) && popup.HasSection()); ms += 10)
            StepSlideshowClock(player.Controller(), 10);
        IMenuPage* first = popup.GetCurrentPage();
        std::set<IMenuPage*> pages;
        IMenuPage* page = first;
        while (page != nullptr && pages.insert(page).second) {
            popup.UpdateWindow();
            if (!popup.HasSection())
                break;
            popup.NextPage();
            platform::test::PumpUntilIdle();
            page = popup.GetCurrentPage();
        }
        shown = pages.size();
        complete = first != nullptr && page == first;
    }
    DestroyWindow(owner);
    std::printf("pages %zu\n", shown);
    if (!complete)
        std::fprintf(stderr, "popup-slideshow: %s showed %zu pages, not its whole sequence\n", argv[2], shown);
    return complete ? 0 : 1;
}
