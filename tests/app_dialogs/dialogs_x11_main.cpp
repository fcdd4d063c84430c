// The confirmation and playlist-name dialogs as real X windows. It asks the four-button question, then
// opens the name dialog over a new playlist item, printing one line each: "confirm x y width height"
// once the question shows, painted; "answer N" with the answer; "name x y width height" once the name
// dialog shows, painted; "focused x y" once its name box has the focus, with a point of the dialog off
// its controls; "settled" once the pointer is at that point, what came before it done and painted; and
// "stored <name> <reading>" or "cancelled" when it ends. It exits 0 after that.
#include <cstdio>
#include <string>

#include "app/resources/program_resources.h"
#include "app/windows/dialogs/confirm_dialog.h"
#include "app/windows/dialogs/playlist_name_dialog.h"
#include "platform/dialogs/dialogs.h"
#include "platform/loader/loader.h"
#include "platform/present/present.h"
#include "tests/support/x11/x11_program.h"

namespace {

void AnnounceOnce(const char* word, HWND dialog, HWND& announced)
{
    if (announced == dialog || !platform::present::Presented(dialog) || x11_test::PaintPending(dialog))
        return;
    announced = dialog;
    RECT r{};
    GetWindowRect(dialog, &r);
    std::printf("%s %d %d %d %d\n", word, static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    std::fflush(stdout);
}

// After the typing: the pointer rests there and the name dialog says "settled" once it is there and
// every key before it has been taken and painted.
struct NameSteps {
    bool focused = false, settled = false;
    POINT rest{};

    void Watch(HWND dialog)
    {
        if (!focused && GetFocus() == GetDlgItem(dialog, CPlaylistNameDlg::kNameId)) {
            focused = true;
            RECT r{};
            GetWindowRect(dialog, &r);
            rest = POINT{r.left + 5, r.bottom - 5};
            std::printf("focused %d %d\n", static_cast<int>(rest.x), static_cast<int>(rest.y));
            std::fflush(stdout);
        }
        POINT cursor{};
        if (focused && !settled && GetCursorPos(&cursor) && cursor.x == rest.x && cursor.y == rest.y &&
            !x11_test::PaintPending(dialog)) {
            settled = true;
            x11_test::SayLine("settled");
        }
    }
};

}  // namespace

int main()
{
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    app::resources::RegisterProgramResources();
    if (!LoadLibraryA("kestrelStrJp.dll")) {
        std::fprintf(stderr, "no string library\n");
        return 1;
    }
    HWND announced = nullptr;
    const char* word = "confirm";
    NameSteps nameSteps;
    // The modal loops look here whenever their queue is empty: the dialog is announced once it shows.
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        AnnounceOnce(word, dialog, announced);
        if (announced == dialog && std::string(word) == "name")
            nameSteps.Watch(dialog);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    });
    CTrackItem item;
    item.SetDisplayTitle("\x8a\x43\x95\xd3\x82\xcc\x93\xb9");  // 海辺の道
    const int answer = CConfirmDlg::Ask(&item, 3, CConfirmDlg::kDelete);
    std::printf("answer %d\n", answer);
    std::fflush(stdout);

    word = "name";
    CPlaylistItem playlist;
    CPlaylistNameDlg dialog;
    dialog.m_item = &playlist;
    if (dialog.DoModal() == IDOK)
        std::printf("stored %s %s\n", playlist.GetEditedName().c_str(), playlist.GetEditedReading().c_str());
    else
        std::printf("cancelled\n");
    std::fflush(stdout);
    platform::dialogs::SetModalIdleHandler(nullptr);
    platform::present::Stop();
    return 0;
}
