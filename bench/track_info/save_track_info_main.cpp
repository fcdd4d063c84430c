// save-track-info make FOLDER COUNT | save-track-info save FOLDER TITLE | save-track-info open FOLDER -
// The library controller over FOLDER as its media folder: `make` adds COUNT playlists that each hold the
// library's first track; `save` gives that track the title TITLE, which the controller writes into every
// playlist file that holds it and into the track's own content file; `open` only opens the library (the
// cost of starting, for comparison). The program's settings live in FOLDER.state beside the media folder:
// `make` writes them, and the timed runs only read them, as a user's program does. Exit code 0 when the
// controller reports success.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "app/shell/profile_settings.h"
#include "bench/common/input_paths.h"
#include "platform/drives/paths.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/support/app_user_state.h"

namespace {

// A player window that shows nothing: a hidden window for the controller's notices.
class SilentPlayer final : public IPlayerWindow {
public:
    SilentPlayer()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "SaveTrackInfoPlayer";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "SaveTrackInfoPlayer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    ~SilentPlayer() { DestroyWindow(window_); }
    SilentPlayer(const SilentPlayer&) = delete;
    SilentPlayer& operator=(const SilentPlayer&) = delete;
    HWND Handle() const override { return window_; }
    void SetScrollMode(int, int) override {}
    void ShowTrackNumber(int) override {}
    void SetPlayButtons(int, int) override {}
    void ShowPlayTime(int, int) override {}
    void ShowPosition(int, int) override {}
    void ShowTrackTitle(const std::string&, const std::string&, int) override {}
    void SetLinkActive(int) override {}
    void ShowRepeatMode(int) override {}
    void ShowVolume(int) override {}
    void EnableToolButtons(unsigned) override {}
    void PlayCurrent() override {}
    int ShowEngineMessage(const AspErrorEvent*) override { return 0; }
    void SetPositionRange(int) override {}
    bool IsShowingNumberAndTime() const override { return false; }
    bool IsPauseEnabled() const override { return false; }
    void EnablePause(bool) override {}
    void ShowPlaylistName(const std::string&, int) override {}
    void ShowTrackNumberAndTime(int, int) override {}
    void SetControlStates(int, int, int, unsigned) override {}
    void SetVolumeRange(int) override {}
    void OnControllerReady() override {}

private:
    HWND window_ = nullptr;
};

ITrack* FirstTrack(CLibraryController& controller)
{
    CItemEnumerator walk;
    walk.AttachPlaylist(controller.Model().AllTracksPlaylist());
    return walk.NextTrack();
}

int Usage()
{
    std::fprintf(stderr, "usage: save-track-info make FOLDER COUNT | save-track-info save FOLDER TITLE | save-track-info open FOLDER -\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    if (mode != "make" && mode != "save" && mode != "open")
        return Usage();
    if (!benchsupport::NeedFolder("save-track-info", folder))
        return 1;
    test_support::UseUserStateIn(folder + ".state");
    // No memory card plays a part here.
    platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInHere.so");
    platform::wave::UseSimulatedWaveOut();
    platform::mixer::UseSimulatedMixer();
    const std::string mediaPath = platform::paths::HostPathToWindows(folder);
    if (mode == "make") {
        settings::WriteText(settings::kMediaPath, mediaPath.c_str());
    } else if (settings::ReadText(settings::kMediaPath) != mediaPath) {
        std::fprintf(stderr, "save-track-info: run `make` on %s first\n", folder.c_str());
        return 1;
    }

    SilentPlayer player;
    auto controller = std::make_unique<CLibraryController>(&player);
    ITrack* track = FirstTrack(*controller);
    if (track == nullptr) {
        std::fprintf(stderr, "save-track-info: %s holds no track\n", folder.c_str());
        return 1;
    }
    int failures = 0;
    if (mode == "make") {
        const int count = std::atoi(argv[3]);
        CTrackItem item(track);
        for (int i = 1; i <= count; ++i) {
            NewPlaylistInfo info;
            info.name = "List " + std::to_string(i);
            info.tracks.push_back(&item);
            failures += controller->CreatePlaylist(info) != 0;
        }
    } else if (mode == "save") {
        CTrackItem item(track);
        item.SetEditedTitle(argv[3], false);
        failures += controller->SaveTrackInfo(item) != 1;
    }
    controller.reset();
    if (failures != 0)
        std::fprintf(stderr, "save-track-info: %d of the controller's operations failed\n", failures);
    return failures == 0 ? 0 : 1;
}
