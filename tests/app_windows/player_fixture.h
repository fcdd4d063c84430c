// The player window over the real library controller: a media folder of three content files written by
// the system's own content-file writer around tones of our encoder, played by the real stream processor on
// the simulated wave-out device, the simulated mixer and the layer's manual clock. Its owner is a hidden
// window standing for the tray window; the services beside the player (media watch, opener, tool dialogs,
// message boxes) are recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/controller/library_controller.h"
#include "app/windows/player/player_dialog.h"
#include "platform/wave/wave.h"
#include "tests/support/temp_folder.h"

namespace player_test {

// The calls the player made beside itself, one line each.
struct ServiceLog {
    std::vector<std::string> lines;
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the player and applies its start-up settings (what the tray window's start timer does).
    void StartPlayer();
    void Pump();
    // Notes the caption of every message box into `captions` and answers it with OK: a box would otherwise
    // hold the test. The fixture's tear-down takes the handler away.
    static void AnswerBoxes(std::vector<std::string>& captions);
    // Steps the clock 20 ms at a time until the condition holds.
    template <class Condition>
    bool RunUntil(Condition condition, uint64_t limitMs = 20000)
    {
        for (uint64_t done = 0; done < limitMs; done += 20) {
            Settle();
            if (condition())
                return true;
            Advance(20);
        }
        Settle();
        return condition();
    }
    void Advance(uint64_t ms);
    void Settle();
    bool Playing() const;

    // The mouse on a control of the player (client coordinates of the control).
    HWND Control(int id) const;
    void Click(int id, int x = 5, int y = 5);
    void PressAt(POINT screen);
    void ReleaseAt(POINT screen);
    void MoveTo(POINT screen);
    POINT WindowPoint(int x, int y) const;
    void CtrlKey(UINT key);
    std::string Text(int id) const { return player_->TextOf(id); }
    bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
    CLibraryController& Controller() { return player_->Controller(); }
    // The layer's path of the media folder's file i (0 to 2).
    static std::string MediaFile(int i);
    // Its host path.
    static std::string MediaHostFile(int i);
    // Makes the player with this start file (what the tray window hands it from the command line).
    std::string startFile_;

    test_support::TempFolder temp_{"orvella-player"};
    platform::wave::SimulatedWaveOutOptions waveOptions_;
    std::unique_ptr<CPlayerDlg> player_;
    HWND owner_ = nullptr;
    static std::vector<UINT> ownerMessages_;
    static ServiceLog services_;
    std::vector<HMODULE> libraries_;
};

}  // namespace player_test
