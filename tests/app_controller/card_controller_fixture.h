// The controller with the real core and the real card device plug-in, over FAT16 card images made by
// mkfs.fat in simulated readers mapped to drive letters; the windows are recording doubles. mtools and
// fsck.fat look at the cards from outside.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/controller/mixer_volume.h"
#include "app/shell/profile_settings.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/app_user_state.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace card_controller_test {

// A window that answers the controller's question about erasing a card track (code 11) and keeps every
// code it hears, sent or posted.
class ReplyWindow {
public:
    ReplyWindow();
    ~ReplyWindow();
    ReplyWindow(const ReplyWindow&) = delete;
    ReplyWindow& operator=(const ReplyWindow&) = delete;
    HWND Handle() const { return hwnd_; }

    LRESULT answer = IDNO;
    std::vector<int> codes;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

class CardControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh, empty FAT16 card of 16 MB in a reader on `letter` (before or after the controller starts).
    std::shared_ptr<scsi::SimCardReader> InsertCard(char letter, bool writeProtected = false);
    fat_test::CardImage& ImageOn(char letter);
    void StartController();
    void StopController();
    // Moves the layer's clock a card-monitor pass at a time and pumps the GUI thread until `done` holds;
    // bounded by the wall clock, for the monitor's thread to take its turn.
    bool RunUntil(const std::function<bool()>& done);
    bool WaitForCardCount(size_t count);
    void Pump() { platform::test::PumpUntilIdle(); }
    static int DriveOf(char letter) { return letter - '@'; }

    test_support::TempFolder temp_{"orvella-card-controller"};
    test_support::TempFolder media_{"orvella-card-media"};
    controller_test::PlayerDouble player_;
    controller_test::PlaylistDouble playlist_;
    std::unique_ptr<CLibraryController> controller_;
    struct InsertedCard {
        char letter;
        std::unique_ptr<fat_test::CardImage> image;
        std::shared_ptr<scsi::SimCardReader> reader;
    };
    std::vector<InsertedCard> cards_;
};

}  // namespace card_controller_test
