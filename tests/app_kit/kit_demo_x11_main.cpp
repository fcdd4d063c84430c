// The demonstration dialog of the skinned controls as a real X window: once it shows, the program
// saves its surface as PNG and prints the dialog's rectangle and the centre of its OK button
// ("x y width height okX okY"); it exits 0 when the dialog ends with OK.
#include <cstdio>

#include "platform/present/present.h"
#include "tests/app_kit/demo_dialog.h"
#include "tests/platform/kit/x11_announce.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit_demo_x11 <surface.png>\n");
        return 2;
    }
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    if (!CKitDemoDialog::Prepare()) {
        std::fprintf(stderr, "no bitmap library\n");
        return 1;
    }
    kit_x11::AnnounceWhenPresented(argv[1]);
    CKitDemoDialog demo;
    const INT_PTR result = demo.DoModal();
    platform::present::Stop();
    return result == IDOK ? 0 : 1;
}
