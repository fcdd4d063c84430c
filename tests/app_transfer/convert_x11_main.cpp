// The file conversion dialog as a real X window over the real controller, core and stream processor: a
// folder of two WAVE files made by sox and an empty media folder, the folder stored for the dialog not
// there, so that it starts in the user's music folder. It prints the dialog's rectangle ("x y width
// height") once it shows, "chooser x y" (the folder chooser's name box) once the chooser is up, "scanned"
// once the dialog shows the sources' folder, "asked x y" (its OK button) while the completion box is up,
// "done" once the run has ended and the new playlist is chosen to show its rows, and "closed" when the
// dialog has ended with the playlist holding both files; it exits 0 then.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "app/shell/app_strings.h"
#include "app/shell/name_code.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/file_convert_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/present/present.h"
#include "platform/wave/wave.h"
#include "tests/app_controller/window_doubles.h"
#include "tests/app_transfer/transfer_fixture.h"
#include "tests/support/x11/x11_program.h"

namespace {

struct ConvertX11State {
    CFileConvertDlg* dialog = nullptr;
    bool announced = false, chooser = false, scanned = false, asked = false, ran = false, done = false, closed = false;
    bool startedInMusic = false;
    std::string boxCaption, chooserCaption, music, sources;
    std::string playlist;
};
ConvertX11State g_convertX11;

// A thread timer, so that it runs in the message boxes' loops too.
void CALLBACK WatchConversion(HWND, UINT, UINT_PTR, DWORD)
{
    CFileConvertDlg* d = g_convertX11.dialog;
    if (d == nullptr || !d->m_hWnd)
        return;
    if (!g_convertX11.announced && platform::present::Presented(d->m_hWnd)) {
        g_convertX11.announced = true;
        CString name;
        d->PlaylistCombo().GetWindowText(name);
        g_convertX11.playlist = name.Std();
        g_convertX11.startedInMusic = d->ShownText(CFileConvertDlg::kFolderText) == g_convertX11.music;
        x11_test::SayWindowRect(d->m_hWnd);
    }
    HWND chooser = FindWindowA(nullptr, g_convertX11.chooserCaption.c_str());
    if (!g_convertX11.chooser && chooser != nullptr && platform::present::Presented(chooser)) {
        RECT box{};
        if (HWND name = ::GetDlgItem(chooser, 1152); name != nullptr && GetWindowRect(name, &box)) {
            g_convertX11.chooser = true;
            std::printf("chooser %ld %ld\n", static_cast<long>((box.left + box.right) / 2),
                        static_cast<long>((box.top + box.bottom) / 2));
            std::fflush(stdout);
        }
    }
    if (!g_convertX11.scanned && chooser == nullptr && d->FileList().GetItemCount() == 2 &&
        d->ShownText(CFileConvertDlg::kFolderText) == g_convertX11.sources) {
        g_convertX11.scanned = true;
        x11_test::SayLine("scanned");
    }
    if (d->Progress() != nullptr)
        g_convertX11.ran = true;
    HWND box = FindWindowA(nullptr, g_convertX11.boxCaption.c_str());
    if (!g_convertX11.asked && box != nullptr && platform::present::Presented(box)) {
        // Where its OK button is, for a click: a key would go wherever the X focus happens to be.
        RECT ok{};
        if (HWND button = ::GetDlgItem(box, IDOK); button != nullptr && GetWindowRect(button, &ok)) {
            g_convertX11.asked = true;
            std::printf("asked %ld %ld\n", static_cast<long>((ok.left + ok.right) / 2),
                        static_cast<long>((ok.top + ok.bottom) / 2));
            std::fflush(stdout);
        }
    }
    if (g_convertX11.ran && !g_convertX11.done && d->Progress() == nullptr) {
        g_convertX11.done = true;
        // The playlist list shows the new playlist's tracks.
        const int entry = d->PlaylistCombo().FindStringExact(-1, g_convertX11.playlist.c_str());
        d->PlaylistCombo().SetCurSel(entry);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kPlaylistCombo, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(d->PlaylistCombo().m_hWnd));
        d->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        x11_test::SayLine("done");
    }
    if (d->EndResult() != -1 && !g_convertX11.closed) {
        g_convertX11.closed = true;
        PostQuitMessage(0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "convert_x11", work); early >= 0)
        return early;
    platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisTest.so");
    platform::wave::UseSimulatedWaveOut();
    const std::string media = work + "/media", sources = work + "/sources";
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(sources);
    for (int i = 1; i <= 2; ++i) {
        const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + sources + "/tone " + std::to_string(i) +
                                    ".wav' synth 1.5 sine " + std::to_string(330 * i) + " gain -6";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "sox failed\n");
            return 1;
        }
    }
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media).c_str());
    settings::WriteText(settings::kFileImportPath, "C:\\Tavo_Data");
    g_convertX11.sources = platform::paths::HostPathToWindows(sources);
    if (const char* home = std::getenv("HOME"))
        g_convertX11.music = platform::paths::HostPathToWindows(home);
    if (!transfer_test::LoadTransferResources()) {
        std::fprintf(stderr, "no resource libraries\n");
        return 1;
    }
    g_convertX11.boxCaption = LoadAppString(58848);
    g_convertX11.chooserCaption = "\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc\x8e\x51\x8f\xc6";  // "フォルダの参照"
    int code = 1;
    {
        controller_test::PlayerDouble player;
        CLibraryController controller(&player);
        CFileConvertDlg dialog;
        dialog.SetController(&controller);
        controller.SetConversionDialog(&dialog);
        g_convertX11.dialog = &dialog;
        if (!dialog.Create(transfer::kFileConvertTemplate, nullptr))
            return 1;
        dialog.ShowWindow(SW_SHOW);
        SetTimer(nullptr, 0, 50, WatchConversion);
        x11_test::RunMessageLoop(dialog);
        controller.SetConversionDialog(nullptr);
        controller.SetProgressDialog(nullptr);
        g_convertX11.dialog = nullptr;
        std::string coded;
        EncodeWideName(coded, g_convertX11.playlist);
        ITitle* playlist = nullptr;
        controller.FindPlaylistByName(coded, &playlist);
        int tracks = 0;
        CItemEnumerator walk;
        walk.AttachPlaylist(playlist);
        while (walk.NextTrack() != nullptr)
            ++tracks;
        if (!g_convertX11.startedInMusic) {
            std::fprintf(stderr, "the dialog did not start in the music folder\n");
        } else if (g_convertX11.closed && g_convertX11.done && tracks == 2) {
            x11_test::SayLine("closed");
            code = 0;
        } else {
            std::fprintf(stderr, "the playlist holds %d tracks\n", tracks);
        }
    }
    platform::present::Stop();
    return code;
}
