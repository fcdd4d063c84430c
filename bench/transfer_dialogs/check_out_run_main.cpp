// check-out-run: the titles of a media folder go onto a card image through the check-out dialog, as a
// user does it (select all, execute, OK in the completion box), over the real controller, core and card
// plug-in with the headless presenter. Usage: check-out-run <work folder> <card image> <media folder>
// [prepare]; with "prepare" it only writes the settings into the work folder's registry and ends.
// Exits 0 when the titles are on the card.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/check_out_dialog.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "bench/common/input_paths.h"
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

// Steps the clock a card-monitor pass at a time until `done`, for at most `seconds` of the wall clock:
// the card is in the reader before the user opens the dialog, so its detection costs no waiting.
template <class Done>
bool StepClockUntil(Done done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        platform::clock::Advance(250);
        platform::test::PumpUntilIdle();
    }
    return done();
}

// Runs the thread's messages until `done` as the program's message loop does, sleeping while there is
// no input, with the clock moving as the real one does (a thread moves it every few milliseconds), so
// that timers such as the progress window's animation fire at their own pace and not as fast as a loop
// can step the clock. At most `seconds` of the wall clock.
template <class Done>
bool RunInRealTimeUntil(Done done, int seconds)
{
    const DWORD loopThread = GetCurrentThreadId();
    std::atomic<bool> stop{false};
    std::thread pacer([&] {
        auto last = std::chrono::steady_clock::now();
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = std::chrono::steady_clock::now();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            if (ms > 0) {
                platform::clock::Advance(static_cast<uint64_t>(ms));
                last += std::chrono::milliseconds(ms);
            }
            // A wake-up now and then, so that the loop sees its end even without input.
            if (ms >= 5)
                PostThreadMessageA(loopThread, WM_NULL, 0, 0);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        platform::test::PumpUntilIdle();
        if (!done())
            WaitMessage();
    }
    stop = true;
    pacer.join();
    platform::test::PumpUntilIdle();
    return done();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "prepare")) {
        std::fprintf(stderr, "usage: check-out-run <work folder> <card image> <media folder> [prepare]\n");
        return 2;
    }
    const std::string work = argv[1];
    if ((argc == 4 && !benchsupport::NeedFile("check-out-run", argv[2])) || !benchsupport::NeedFolder("check-out-run", argv[3]))
        return 1;
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    platform::wave::UseSimulatedWaveOut();
    platform::clock::UseManualClock();
    // The settings as the user left them: written once by a "prepare" run before the timed runs (the
    // first write of a new registry waits for the disk).
    const std::string mediaPath = platform::paths::HostPathToWindows(argv[3]);
    if (settings::ReadText(settings::kMediaPath) != mediaPath)
        settings::WriteText(settings::kMediaPath, mediaPath.c_str());
    if (argc == 5)
        return 0;
    if (!transfer_test::LoadTransferResources()) {
        std::fprintf(stderr, "check-out-run: the dialogs' resources cannot be loaded\n");
        return 1;
    }
    scsi::SimCardReaderSettings card;
    card.imagePath = argv[2];
    auto reader = scsi::SimCardReader::Open(card);
    if (!reader) {
        std::fprintf(stderr, "check-out-run: %s cannot be opened as a card image\n", argv[2]);
        return 1;
    }
    platform::fat::MapCardDrive('H', reader);
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        if (!StepClockUntil([&] { return !controller.CardDrives().Drives().empty(); }, 30) ||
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
            if (started && RunInRealTimeUntil([&] { return dialog.Progress() == nullptr; }, 600) &&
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
