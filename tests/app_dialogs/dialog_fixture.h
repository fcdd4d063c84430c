// Runs the program's modal dialogs on the manual clock with the program's string library loaded: each
// time the modal loop goes idle the next step runs (it may read the dialog and feed input); past the
// last step the dialog is ended with -2.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/resources/program_resources.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "tests/support/modal_steps.h"

namespace dialogs_test {

using Step = test_support::ModalSteps::Step;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        app::resources::RegisterProgramResources();
        strings_ = LoadLibraryA("kestrelStrJp.dll");
        ASSERT_NE(strings_, nullptr);
        platform::shell::test::TakeAskedBoxes();
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        platform::test::PumpUntilIdle();
        FreeLibrary(strings_);
        platform::clock::UseRealClock();
    }
    // Installs the steps; the caller then runs its dialog.
    void Steps(std::vector<Step> steps) { steps_.Install(std::move(steps)); }
    static Step Key(UINT vk)
    {
        return [vk](HWND) { platform::present::headless::Press(vk); };
    }
    static Step Click(int id)
    {
        return [id](HWND dialog) { platform::present::headless::ClickWindow(GetDlgItem(dialog, id)); };
    }

    HMODULE strings_ = nullptr;
    test_support::ModalSteps steps_;
};

}  // namespace dialogs_test
