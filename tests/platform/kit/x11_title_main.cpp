// A window and its dialog with Japanese titles as real X windows, for the script that reads their names
// with xprop. Once the dialog shows, the program prints "ready" and waits for a line on its input; it then
// gives the dialog a new title, prints "changed", waits for another line and ends the dialog ("end").
// The titles are code page 932 texts, as the program's windows carry them:
//   the window  "音楽ライブラリ"
//   the dialog  "メモリーカードのフォーマット", then "フォーマット中"
//
//   kit_x11_title <work folder>
#include <cstdio>
#include <cstdlib>

#include "platform/dialogs/dialogs.h"
#include "platform/present/present.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"
#include "tests/platform/kit/x11_kit_program.h"

namespace {

constexpr const char* kWindowTitle = "\x89\xB9\x8A\x79\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8A";
constexpr const char* kDialogTitle =
    "\x83\x81\x83\x82\x83\x8A\x81\x5B\x83\x4A\x81\x5B\x83\x68\x82\xCC\x83\x74\x83\x48\x81\x5B\x83\x7D\x83\x62\x83\x67";
constexpr const char* kChangedTitle = "\x83\x74\x83\x48\x81\x5B\x83\x7D\x83\x62\x83\x67\x92\x86";

void AwaitLine()
{
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    (void)argv;
    if (const int code = kit_x11::BeginKitProgram(argc, "kit_x11_title"); code >= 0)
        return code;
    HWND owner = kit_sample::CreateOwner(40, 40, 480, 320);
    SetWindowTextA(owner, kWindowTitle);
    platform::dialogs::DialogTemplate dialog = kit_sample::SampleDialog();
    dialog.title = kDialogTitle;
    platform::dialogs::SetModalIdleHandler([stage = 0](HWND shown) mutable {
        if (stage == 0 && platform::present::Presented(shown)) {
            stage = 1;
            kit_x11::Say("ready");
            AwaitLine();
            SetWindowTextA(shown, kChangedTitle);
            kit_x11::Say("changed");
            AwaitLine();
            EndDialog(shown, IDOK);
            return;
        }
        WaitMessage();
    });
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &dialog, owner, kit_sample::SampleProc, 0);
    kit_x11::Say("end " + std::to_string(result));
    DestroyWindow(owner);
    platform::present::Stop();
    return 0;
}
