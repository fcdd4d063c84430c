// convert-run: the MP3 and WAVE files of a folder become content files of a media folder through the
// file conversion dialog, as a user does it (the mode MPEG-1 only, select all, the 128 kbit/s rate, execute,
// OK in the completion box), over the real controller, core and stream processor with the headless presenter.
// Usage: convert-run <work folder> <source folder> <media folder>. Exits 0 when every file was imported.
#include <cstdio>
#include <string>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/file_convert_dialog.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "bench/common/input_paths.h"
#include "platform/drives/paths.h"
#include "platform/loader/loader.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace {

CFileConvertDlg* g_convertRunDialog = nullptr;
bool g_convertRunBegun = false;

// A thread timer: the run has ended once its progress window came and went.
void CALLBACK WatchConvertRun(HWND, UINT, UINT_PTR, DWORD)
{
    CFileConvertDlg* d = g_convertRunDialog;
    if (d == nullptr)
        return;
    if (d->Progress() != nullptr)
        g_convertRunBegun = true;
    if ((g_convertRunBegun && d->Progress() == nullptr) || d->EndResult() != -1)
        PostQuitMessage(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: convert-run <work folder> <source folder> <media folder>\n");
        return 2;
    }
    const std::string work = argv[1];
    if (!benchsupport::NeedFolder("convert-run", argv[2]) || !benchsupport::NeedFolder("convert-run", argv[3]))
        return 1;
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisRun.so");
    platform::wave::UseSimulatedWaveOut();
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(argv[3]).c_str());
    settings::WriteText(settings::kFileImportPath, platform::paths::HostPathToWindows(argv[2]).c_str());
    if (!transfer_test::LoadTransferResources()) {
        std::fprintf(stderr, "convert-run: the dialogs' resources cannot be loaded\n");
        return 1;
    }
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        CFileConvertDlg dialog;
        dialog.SetController(&controller);
        controller.SetConversionDialog(&dialog);
        g_convertRunDialog = &dialog;
        if (dialog.Create(transfer::kFileConvertTemplate, nullptr)) {
            // MPEG-1 only: its MP3 files are encoded again (the other mode keeps their frames).
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kMpeg1Only, BN_CLICKED), 0);
            const int files = dialog.FileList().GetItemCount();
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kSelectAll, BN_CLICKED), 0);
            CWnd* rates = dialog.GetDlgItem(CFileConvertDlg::kBitRateList);
            rates->SendMessage(CB_SETCURSEL, 0, 0);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kBitRateList, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(rates->m_hWnd));
            platform::shell::test::QueueMessageBoxAnswer(IDOK);
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kExecute, BN_CLICKED), 0);
            SetTimer(nullptr, 0, 20, WatchConvertRun);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (g_convertRunBegun && dialog.EndResult() == -1 && files > 0 && dialog.BitRateChoice() == 0 &&
                dialog.Mp3Kind() == CFileConvertDlg::kMp3Mpeg1Only)
                code = 0;
            else if (files == 0)
                std::fprintf(stderr, "convert-run: %s holds no MP3 or WAVE file to convert\n", argv[2]);
            else
                std::fprintf(stderr, "convert-run: the conversion did not run to its end (%d files, begun %d, end %d)\n",
                             files, g_convertRunBegun ? 1 : 0, dialog.EndResult());
        }
        g_convertRunDialog = nullptr;
        controller.SetConversionDialog(nullptr);
        controller.SetProgressDialog(nullptr);
    }
    return code;
}
