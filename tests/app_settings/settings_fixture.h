// The settings dialogs over the real player, library controller and profile: a drive table with a folder
// drive (C:), two CD drives (D:, E:), a remote drive (R:) and, where a test asks, a card image in a
// simulated reader (G:). Modal dialogs run on the manual clock: the idle handler hands each dialog in
// turn to the test's steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/library_controller.h"
#include "app/windows/player/player_dialog.h"
#include "platform/mfc/afxwin.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/modal_steps.h"
#include "tests/support/temp_folder.h"

namespace settings_test {

inline constexpr char kCardLetter = 'G';

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Pump();
    // Advances the clock a pass at a time while the GUI thread is pumped (the card monitor has a thread).
    bool RunUntil(const std::function<bool()>& done);
    // The player with its start-up settings applied; with a card (image_ when the test made one, else a
    // fresh one), after the controller saw it arrive.
    void StartPlayer(bool withCard = false);
    CLibraryController& Controller() { return player_->Controller(); }

    // Each time a modal loop goes idle the next step gets its dialog; past the last step the dialog
    // is ended with -2.
    using Step = test_support::ModalSteps::Step;
    void Steps(std::vector<Step> steps);
    // The boxes asked since the last call, as "text|caption".
    static std::vector<std::string> Boxes();
    static std::string Text(UINT id);
    // A click on the up (+1) or down (-1) arrow of an up-down control.
    static void ClickArrow(HWND spin, int arrow);
    // A windows path under the C: drive for a host-relative name.
    std::string OnC(const std::string& relative) const { return "C:\\" + relative; }

    test_support::TempFolder temp_{"orvella-settings"};
    test_support::TempFolder drive_{"orvella-settings-c"};
    std::unique_ptr<fat_test::CardImage> image_;
    std::unique_ptr<CPlayerDlg> player_;
    std::vector<HMODULE> libraries_;
    test_support::ModalSteps steps_;
};

}  // namespace settings_test
