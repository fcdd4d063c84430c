// cd-record-run: every track of a disc in a simulated CD drive D: becomes a content file of the media folder
// through the CD recording dialog, as a user does it (select all, the 128 kbit/s rate, execute, OK in the
// completion box), over the real controller, core, stream module and CD drive manager with the headless
// presenter. The disc folder holds disc.cue and disc.bin (and disc.cdt with CD-TEXT); the media folder and
// the registry are made afresh below the work folder.
// Usage: cd-record-run <work folder> <disc folder>. Exits 0 when every track was recorded.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cd/dialogs/record_dialog.h"
#include "app/controller/library_controller.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/shell/profile_settings.h"
#include "bench/common/input_paths.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/paths.h"
#include "platform/loader/loader.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace {

CRecordDlg* g_recordRunDialog = nullptr;
bool g_recordRunBegun = false;

// A thread timer: the run has ended once its progress window came and went.
void CALLBACK WatchRecordRun(HWND, UINT, UINT_PTR, DWORD)
{
    CRecordDlg* d = g_recordRunDialog;
    if (d == nullptr)
        return;
    if (d->Progress() != nullptr)
        g_recordRunBegun = true;
    if ((g_recordRunBegun && d->Progress() == nullptr) || d->EndResult() != -1)
        PostQuitMessage(0);
}

size_t CountContentFiles(const std::filesystem::path& media, const std::string& playlist)
{
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(media))
        if (entry.path().extension() == ".sdi" && entry.path().stem() != playlist)
            ++files;
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cd-record-run <work folder> <disc folder>\n");
        return 2;
    }
    const std::filesystem::path work = argv[1], disc = argv[2];
    if (!benchsupport::NeedFolder("cd-record-run", disc.string()) ||
        !benchsupport::NeedFile("cd-record-run", (disc / "disc.cue").string()))
        return 1;
    const std::filesystem::path media = work / "media", registry = work / "registry";
    std::error_code ignored;
    std::filesystem::remove_all(media, ignored);
    std::filesystem::remove_all(registry, ignored);
    std::filesystem::create_directories(media);
    platform::registry::SetStorageFolder(registry.string());
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisRun.so");
    platform::wave::UseSimulatedWaveOut();
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media.string()).c_str());
    settings::WriteText(settings::kCdMediaPath, "D");
    if (!transfer_test::LoadTransferResources()) {
        std::fprintf(stderr, "cd-record-run: the dialogs' resources cannot be loaded\n");
        return 1;
    }
    aspi::ResetForTests();
    cdrom::SimCdSettings drive;
    drive.cuePath = (disc / "disc.cue").string();
    if (std::filesystem::exists(disc / "disc.cdt"))
        drive.cdTextPath = (disc / "disc.cdt").string();
    std::string error;
    auto mapped = cdrom::MapSimCdDrive('D', drive, &error);
    if (!mapped) {
        std::fprintf(stderr, "cd-record-run: no drive: %s\n", error.c_str());
        return 1;
    }
    UseCdDriveManager();
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        if (controller.OpenCdSource() != 1) {
            std::fprintf(stderr, "cd-record-run: the disc does not open\n");
            return 1;
        }
        CRecordDlg dialog;
        dialog.SetController(&controller);
        controller.SetRecordDialog(&dialog);
        g_recordRunDialog = &dialog;
        if (dialog.Create(CRecordDlg::kTemplate, nullptr)) {
            const int tracks = dialog.CdList().GetItemCount();
            CString playlist;
            dialog.PlaylistCombo().GetWindowText(playlist);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRecordDlg::kSelectAll, BN_CLICKED), 0);
            // The first choice is 128 kbit/s.
            CComboBox& rates = dialog.BitRateCombo();
            rates.SetCurSel(0);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRecordDlg::kBitRateCombo, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(rates.m_hWnd));
            platform::shell::test::QueueMessageBoxAnswer(IDOK);
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(CRecordDlg::kExecute, BN_CLICKED), 0);
            SetTimer(nullptr, 0, 20, WatchRecordRun);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            const size_t made = CountContentFiles(media, playlist.Std());
            if (g_recordRunBegun && dialog.EndResult() == -1 && tracks > 0 && dialog.BitRateChoice() == 0 &&
                made == static_cast<size_t>(tracks))
                code = 0;
            else
                std::fprintf(stderr, "cd-record-run: %d tracks, %zu files, begun %d, end %d, rate choice %d\n",
                             tracks, made, g_recordRunBegun ? 1 : 0, dialog.EndResult(), dialog.BitRateChoice());
        }
        g_recordRunDialog = nullptr;
        controller.SetRecordDialog(nullptr);
        controller.SetProgressDialog(nullptr);
    }
    SetCdDriveLookupFactory(nullptr);
    return code;
}
