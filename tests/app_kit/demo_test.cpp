// The demonstration dialog with every skinned control looks as its golden image.
#include "tests/app_kit/demo_dialog.h"
#include "tests/app_kit/kit_fixture.h"
#include "tests/support/golden_image.h"

namespace {

TEST(KitDemo, LooksAsItsGoldenImage)
{
    platform::clock::UseManualClock();
    platform::input::ResetInputState();
    ASSERT_TRUE(CKitDemoDialog::Prepare());
    platform::gdi::Bitmap shot;
    int step = 0;
    // The handler runs inside DoModal: its first call takes the picture, and EndDialog is what
    // then lets DoModal return IDCANCEL.
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (step++ == 0) {
            ASSERT_TRUE(platform::present::Snapshot(dialog, shot));
        }
        EndDialog(dialog, IDCANCEL);
    });
    CKitDemoDialog demo;
    EXPECT_EQ(demo.DoModal(), IDCANCEL);
    // The handler refers to this test's locals, so it must not stay installed once they are gone.
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_TRUE(test_support::MatchesGolden(shot, "kit/skinned_demo.png"));
}

}  // namespace
