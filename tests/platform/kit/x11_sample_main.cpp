// The sample dialog as a real X window: once it shows, the program saves its surface as PNG and prints
// the dialog's rectangle and the centre of its OK button ("x y width height okX okY"); it exits 0 when
// the dialog ends with OK. The shell test around it clicks and takes the screenshot.
#include <cstdio>

#include "platform/dialogs/dialogs.h"
#include "platform/present/present.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"
#include "tests/platform/kit/x11_announce.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit_x11_sample <surface.png>\n");
        return 2;
    }
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    HWND owner = kit_sample::CreateOwner(40, 40, 480, 320);
    kit_x11::AnnounceWhenPresented(argv[1]);
    const INT_PTR result =
        DialogBoxIndirectParamA(nullptr, &kit_sample::SampleDialog(), owner, kit_sample::SampleProc, 0);
    DestroyWindow(owner);
    platform::present::Stop();
    return result == IDOK ? 0 : 1;
}
