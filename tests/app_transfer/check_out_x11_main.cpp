// The check-out dialog as a real X window over the real controller, core and card plug-in: three tones
// of the media folder and an empty FAT16 card image in a simulated reader on H:. It prints the dialog's
// rectangle ("x y width height") once it shows, "asked x y" (its OK button) while the completion box is up, "done" once the
// run has ended with the card list filled again, and "closed" when the dialog has ended; it exits 0 then.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/controller/library_controller.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/check_out_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/present/present.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/app_transfer/transfer_fixture.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/x11/x11_program.h"

namespace {

struct CheckOutX11State {
    CCheckOutDlg* dialog = nullptr;
    bool announced = false, asked = false, ran = false, done = false, closed = false;
    std::string boxCaption;
};
CheckOutX11State g_x11;

// A thread timer, so that it runs in the message boxes' loops too.
void CALLBACK WatchCheckOut(HWND, UINT, UINT_PTR, DWORD)
{
    CCheckOutDlg* d = g_x11.dialog;
    if (d == nullptr || !d->m_hWnd)
        return;
    if (!g_x11.announced && platform::present::Presented(d->m_hWnd)) {
        g_x11.announced = true;
        x11_test::SayWindowRect(d->m_hWnd);
    }
    if (d->Progress() != nullptr)
        g_x11.ran = true;
    HWND box = FindWindowA(nullptr, g_x11.boxCaption.c_str());
    if (!g_x11.asked && box != nullptr && platform::present::Presented(box)) {
        // Where its OK button is, for a click: a key would go wherever the X focus happens to be.
        RECT ok{};
        if (HWND button = ::GetDlgItem(box, IDOK); button != nullptr && GetWindowRect(button, &ok)) {
            g_x11.asked = true;
            const std::string line = "asked " + std::to_string((ok.left + ok.right) / 2) + " " +
                                     std::to_string((ok.top + ok.bottom) / 2);
            x11_test::SayLine(line.c_str());
        }
    }
    if (g_x11.ran && !g_x11.done && d->Progress() == nullptr && d->CardCombo().GetCount() == 2) {
        g_x11.done = true;
        // The card list shows the new playlist's tracks.
        d->CardCombo().SetCurSel(1);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kCardCombo, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(d->CardCombo().m_hWnd));
        d->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        x11_test::SayLine("done");
    }
    if (d->EndResult() != -1 && !g_x11.closed) {
        g_x11.closed = true;
        PostQuitMessage(0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "check_out_x11", work); early >= 0)
        return early;
    platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
    platform::wave::UseSimulatedWaveOut();
    platform::clock::UseManualClock();
    const std::string media = work + "/media";
    std::filesystem::create_directories(media);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> adts =
            test_support::EncodeAdts(test_support::SineTone(330.0 * (i + 1), 44100, 2, 1.5), 44100, 2, 128000);
        const std::string name = "Tone " + std::to_string(i + 1);
        if (adts.empty() || test_support::WriteAacContentFile(media, adts, name.c_str()).empty()) {
            std::fprintf(stderr, "cannot write the media folder\n");
            return 1;
        }
    }
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media).c_str());
    if (!transfer_test::LoadTransferResources()) {
        std::fprintf(stderr, "no resource libraries\n");
        return 1;
    }
    g_x11.boxCaption = LoadAppString(58850);
    fat_test::CardImage card(16, 16 * 1024, "CARD");
    auto reader = card.MapAs('H');
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        // The card monitor reports the card on its own thread, a pass per step of the clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller.CardDrives().Drives().empty() && std::chrono::steady_clock::now() < deadline) {
            platform::clock::Advance(250);
            for (int i = 0; i < 20; ++i) {
                platform::test::PumpUntilIdle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        platform::clock::UseRealClock();
        const int prepared = controller.PrepareCardFolder();
        const int state = controller.GetCardState(1);
        if (prepared != CLibraryController::kCardFolderReady || state != CLibraryController::kCardOpenWritable) {
            std::fprintf(stderr, "the card is not ready (%zu drives, %d, %d)\n", controller.CardDrives().Drives().size(),
                         prepared, state);
            return 1;
        }
        CCheckOutDlg dialog;
        dialog.SetController(&controller);
        controller.SetCheckOutDialog(&dialog);
        g_x11.dialog = &dialog;
        if (!dialog.Create(transfer::kCheckOutTemplate, nullptr))
            return 1;
        dialog.ShowWindow(SW_SHOW);
        SetTimer(nullptr, 0, 50, WatchCheckOut);
        x11_test::RunMessageLoop(dialog);
        controller.SetCheckOutDialog(nullptr);
        g_x11.dialog = nullptr;
        if (g_x11.closed && g_x11.done) {
            const auto fsck = card.Fsck();
            const std::string folder = card.Mtools("mdir", {"-a", "::/SD_AUDIO"}).output;
            size_t aob = 0;
            for (size_t at = folder.find("AOB"); at != std::string::npos; at = folder.find("AOB", at + 1))
                ++aob;
            if (fsck.exitCode == 0 && aob == 3) {
                x11_test::SayLine("closed");
                code = 0;
            } else {
                std::fprintf(stderr, "card: fsck %d, %zu audio files\n%s\n", fsck.exitCode, aob, folder.c_str());
            }
        }
    }
    scsi::DetachDisk('H');
    platform::present::Stop();
    return code;
}
