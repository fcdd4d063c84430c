// The controller over a media folder of three content files written by the system's own content-file
// writer around tones of our encoder, read by the real import plug-in and played by the real stream
// processor on the simulated wave-out device, the layer's manual clock and the simulated mixer. The
// windows are recording doubles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/library_controller.h"
#include "app/controller/player_command_window.h"
#include "app/model/cd_drives.h"
#include "app/shell/profile_settings.h"
#include "asp_operation.h"
#include "core/util/bstr_text.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/support/aac_encode.h"
#include "tests/support/app_user_state.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/current_operation.h"
#include "tests/support/stream/operation_playback.h"
#include "tests/support/temp_folder.h"

namespace controller_test {

constexpr int kToneRate = 44100;
constexpr int kToneChannels = 2;

struct MediaFolder {
    test_support::TempFolder folder{"controller-media"};
    std::vector<std::string> files;
};

inline MediaFolder*& TheMediaFolder()
{
    static MediaFolder* media = nullptr;
    return media;
}

// Three tracks of 2.5 s, "Track 1" to "Track 3".
inline void MakeMediaFolder()
{
    if (TheMediaFolder() != nullptr)
        return;
    auto media = std::make_unique<MediaFolder>();
    const double pitches[] = {440.0, 660.0, 990.0};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> adts = test_support::EncodeAdts(
            test_support::SineTone(pitches[i], kToneRate, kToneChannels, 2.5), kToneRate, kToneChannels, 128000);
        ASSERT_FALSE(adts.empty());
        const std::string name = "Track " + std::to_string(i + 1);
        const std::string path = test_support::WriteAacContentFile(media->folder.path(), adts, name.c_str());
        ASSERT_FALSE(path.empty());
        std::string written = media->folder.File(path.substr(path.find_last_of("\\/") + 1));
        if (i == 1) {
            // A name whose characters end in the bytes of a backslash and of 'A' (ソ is 0x83 0x5C, ア 0x83 0x41).
            const std::string renamed = media->folder.File("ソア.sdi");
            std::filesystem::rename(written, renamed);
            written = renamed;
        }
        media->files.push_back(written);
    }
    TheMediaFolder() = media.release();
}

class ControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeMediaFolder(); }

    void SetUp() override
    {
        ASSERT_NE(TheMediaFolder(), nullptr);
        // The card device plug-in plays no part in these tests.
        platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisTest.so");
        test_support::UseTestUserState(temp_);
        platform::clock::UseManualClock();
        PrepareDrives();
        PrepareHome();
        platform::wave::UseSimulatedWaveOut(waveOptions_);
        platform::mixer::UseSimulatedMixer();
        CMixerVolume::ResetProcessState();
        settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(MediaFolderHostPath()).c_str());
        CPlayerCommandWnd::SetBusyWait([this](DWORD ms) {
            busyAt_.push_back(platform::clock::NowMs());
            stoppedBeforeBusy_.push_back(!AnyPlaying());
            platform::clock::Advance(ms);
        });
        player_.onPlayCurrent = [this] { controller_->Play(); };
        controller_ = std::make_unique<CLibraryController>(&player_);
        controller_->SetPlaylistWindow(&playlist_);
        Pump();
        player_.log.Take();
        playlist_.log.Take();
    }

    void TearDown() override
    {
        controller_.reset();
        Pump();
        CPlayerCommandWnd::SetBusyWait(nullptr);
        CMixerVolume::ResetProcessState();
        platform::wave::test::TakePlayedBytes();
        platform::clock::UseRealClock();
        platform::profile::SetRegistryKey(nullptr, nullptr);
    }

    // Drives the test's machine has, mapped before the controller opens its library.
    virtual void PrepareDrives() {}
    // Files the user has in the (new) home folder before the controller opens its library.
    virtual void PrepareHome() {}
    // The media folder the controller opens: the suite's shared one unless a test changes its files.
    virtual std::string MediaFolderHostPath() const { return TheMediaFolder()->folder.path(); }
    void Pump() { platform::test::PumpUntilIdle(); }
    static std::string LayerPath(const std::string& host) { return platform::paths::HostPathToWindows(host); }

    // The operation that plays the current track's content.
    IAspOperation* Operation() const
    {
        return test_support::CurrentTrackOperation(*controller_);
    }
    bool AnyPlaying() const
    {
        IAspOperation* operation = Operation();
        int32_t playing = 0;
        if (operation != nullptr)
            operation->IsPlaying(&playing);
        return playing != 0;
    }

    // Steps the clock (20 ms at a time, settling the stream chain) until the condition holds.
    template <class Condition>
    bool RunUntil(Condition condition, uint64_t limitMs = 20000)
    {
        for (uint64_t done = 0; done < limitMs; done += 20) {
            test_support::SettleCurrentOperation([this] { return Operation(); });
            if (condition())
                return true;
            platform::test::AdvanceClock(20);
        }
        test_support::SettleOperation(Operation());
        return condition();
    }
    bool RunUntilPlaying()
    {
        return RunUntil([&] { return controller_->Ready() == 1 && controller_->PlayStateValue() == CLibraryController::kPlaying; });
    }
    // The controller hears a position notice as the engine sends it.
    void FirePosition(int position)
    {
        EventPositionRecord record{controller_->GetCurrentTrackNumber(), position};
        controller_->Model().EventManager()->FireEvent(kEventPosition, &record);
    }
    int TrackLength() const { return CTrackItem(controller_->Model().GetCurrentTrack()).GetLength(); }
    bool InputEnabled() const { return IsWindowEnabled(player_.Handle()) && IsWindowEnabled(playlist_.Handle()); }

    test_support::TempFolder temp_{"orvella-controller"};
    platform::wave::SimulatedWaveOutOptions waveOptions_;
    PlayerDouble player_;
    PlaylistDouble playlist_;
    std::unique_ptr<CLibraryController> controller_;
    std::vector<uint64_t> busyAt_;
    std::vector<bool> stoppedBeforeBusy_;
};

}  // namespace controller_test
