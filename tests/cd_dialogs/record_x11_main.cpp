// The recording dialog as a real X window over the real controller, core and stream module, with a
// simulated CD drive D: holding three tracks with CD-TEXT. It prints the dialog's rectangle ("x y width
// height") once it shows, then the screen points of the first two rows' check boxes ("x y x y"), "asked x y"
// (its OK button) while the completion box is up, "done" once the run has ended, and "closed" when the dialog has ended
// with two content files in the media folder; it exits 0 then.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cd/dialogs/record_dialog.h"
#include "app/controller/library_controller.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/paths.h"
#include "platform/present/present.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/app_transfer/transfer_fixture.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/x11/x11_program.h"

namespace {

struct RecordX11State {
    CRecordDlg* dialog = nullptr;
    bool announced = false, asked = false, ran = false, done = false, closed = false;
    std::string boxCaption;
};
RecordX11State g_record;

POINT RowCheckPoint(CRecordDlg& d, int row)
{
    CRect bounds;
    d.CdList().GetItemRect(row, &bounds, LVIR_BOUNDS);
    POINT p{bounds.left + 8, (bounds.top + bounds.bottom) / 2};
    ::ClientToScreen(d.CdList().m_hWnd, &p);
    return p;
}

// A thread timer, so that it runs in the message boxes' loops too.
void CALLBACK WatchRecord(HWND, UINT, UINT_PTR, DWORD)
{
    CRecordDlg* d = g_record.dialog;
    if (d == nullptr || !d->m_hWnd)
        return;
    if (!g_record.announced && platform::present::Presented(d->m_hWnd)) {
        g_record.announced = true;
        x11_test::SayWindowRect(d->m_hWnd);
        const POINT a = RowCheckPoint(*d, 0), b = RowCheckPoint(*d, 1);
        std::printf("%d %d %d %d\n", a.x, a.y, b.x, b.y);
        std::fflush(stdout);
    }
    if (d->Progress() != nullptr)
        g_record.ran = true;
    HWND box = FindWindowA(nullptr, g_record.boxCaption.c_str());
    if (!g_record.asked && box != nullptr && platform::present::Presented(box)) {
        // Where its OK button is, for a click: a key would go wherever the X focus happens to be.
        RECT ok{};
        if (HWND button = ::GetDlgItem(box, IDOK); button != nullptr && GetWindowRect(button, &ok)) {
            g_record.asked = true;
            const std::string line = "asked " + std::to_string((ok.left + ok.right) / 2) + " " +
                                     std::to_string((ok.top + ok.bottom) / 2);
            x11_test::SayLine(line.c_str());
        }
    }
    if (g_record.ran && !g_record.done && d->Progress() == nullptr && g_record.asked) {
        g_record.done = true;
        d->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        x11_test::SayLine("done");
    }
    if (d->EndResult() != -1 && !g_record.closed) {
        g_record.closed = true;
        PostQuitMessage(0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "record_x11", work); early >= 0)
        return early;
    platform::wave::UseSimulatedWaveOut();
    const std::string media = work + "/media";
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(work + "/disc");
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media).c_str());
    settings::WriteText(settings::kCdMediaPath, "D");
    if (!transfer_test::LoadTransferResources()) {
        std::fprintf(stderr, "no resource libraries\n");
        return 1;
    }
    g_record.boxCaption = LoadAppString(58846);
    aspi::ResetForTests();
    std::string error;
    auto drive = cdrom::MapSimCdDrive(
        'D',
        test_support::WriteSimDisc(work + "/disc", {{150}, {225}, {300}},
                                   test_support::BuildCdTextPacks({{0, false, {"Disc", "One", "Two", "Three"}, {"Band"}}})),
        &error);
    if (!drive) {
        std::fprintf(stderr, "no drive: %s\n", error.c_str());
        return 1;
    }
    UseCdDriveManager();
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        if (controller.OpenCdSource() != 1) {
            std::fprintf(stderr, "the disc does not open\n");
            return 1;
        }
        CRecordDlg dialog;
        dialog.SetController(&controller);
        controller.SetRecordDialog(&dialog);
        g_record.dialog = &dialog;
        if (!dialog.Create(CRecordDlg::kTemplate, nullptr))
            return 1;
        dialog.ShowWindow(SW_SHOW);
        SetTimer(nullptr, 0, 50, WatchRecord);
        x11_test::RunMessageLoop(dialog);
        controller.SetRecordDialog(nullptr);
        g_record.dialog = nullptr;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(media))
            if (entry.path().extension() == ".sdi" && entry.path().stem() != "Disc")
                ++files;
        if (g_record.closed && g_record.done && files == 2) {
            x11_test::SayLine("closed");
            code = 0;
        } else {
            std::fprintf(stderr, "%zu content files\n", files);
        }
    }
    SetCdDriveLookupFactory(nullptr);
    platform::present::Stop();
    return code;
}
