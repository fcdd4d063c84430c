// Scripted answers to a modal loop: each time the loop goes idle the next step gets its dialog; past
// the last step the dialog is ended with -2, so that a test whose dialog asks more than expected ends.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/user/user.h"

namespace test_support {

class ModalSteps {
public:
    using Step = std::function<void(HWND dialog)>;

    // Installs the steps as the modal idle handler; the caller then runs its dialog.
    void Install(std::vector<Step> steps)
    {
        steps_ = std::move(steps);
        taken_ = 0;
        platform::dialogs::SetModalIdleHandler([this](HWND dialog) {
            if (taken_ < steps_.size())
                steps_[taken_++](dialog);
            else
                EndDialog(dialog, -2);
        });
    }
    // How many steps have had their dialog.
    size_t Taken() const { return taken_; }

private:
    std::vector<Step> steps_;
    size_t taken_ = 0;
};

}  // namespace test_support
