// check-out-run: one title of a media folder goes onto a card image through the check-out dialog, as a
// user does it (select all, execute, OK in the completion box), over the real controller, core and card
// plug-in with the headless presenter. Usage: check-out-run <work folder> <card image> <media folder>.
// Exits 0 when the title is on the card.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/check_out_dialog.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "platform/drives/paths.h"
#include "platform/fat/card_drive.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/scsi/sim_card_reader.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace {

// Steps the clock a card-monitor pass at a time until `done`, for at most `seconds` of the wall clock.
template <class Done>
bool RunCheckOutUntil(Done done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        platform::clock::Advance(250);
        for (int i = 0; i < 20 && !done(); ++i) {
            platform::test::PumpUntilIdle();
            std::this_thread::yield();
        }
    }
    return done();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: check-out-run <work folder> <card image> <media folder>\n");
        return 2;
    }
    const std::string work = argv[1];
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    platform::wave::UseSimulatedWaveOut();
    platform::clock::UseManualClock();
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(argv[3]).c_str());
    if (!transfer_test::LoadTransferResources())
        return 1;
    scsi::SimCardReaderSettings card;
    card.imagePath = argv[2];
    auto reader = scsi::SimCardReader::Open(card);
    if (!reader)
        return 1;
    platform::fat::MapCardDrive('H', reader);
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        if (!RunCheckOutUntil([&] { return !controller.CardDrives().Drives().empty(); }, 30) ||
            controller.PrepareCardFolder() != CLibraryController::kCardFolderReady ||
            controller.GetCardState(1) != CLibraryController::kCardOpenWritable) {
            std::fprintf(stderr, "check-out-run: the card is not ready\n");
            return 1;
        }
        CCheckOutDlg dialog;
        dialog.SetController(&controller);
        controller.SetCheckOutDialog(&dialog);
        if (dialog.Create(transfer::kCheckOutTemplate, nullptr)) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kSelectAll, BN_CLICKED), 0);
            platform::shell::test::QueueMessageBoxAnswer(IDOK);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kExecute, BN_CLICKED), 0);
            const bool started = dialog.Progress() != nullptr;
            if (started && RunCheckOutUntil([&] { return dialog.Progress() == nullptr; }, 600) &&
                dialog.CardCombo().GetCount() == 2 && dialog.EndResult() == -1)
                code = 0;
            if (code != 0)
                std::fprintf(stderr, "check-out-run: %d library rows, started %d, %d card playlists, end %d\n",
                         dialog.LibraryList().GetItemCount(), started ? 1 : 0, dialog.CardCombo().GetCount() - 1,
                         dialog.EndResult());
        }
        controller.SetCheckOutDialog(nullptr);
        controller.SetProgressDialog(nullptr);
    }
    scsi::DetachDisk('H');
    return code;
}
