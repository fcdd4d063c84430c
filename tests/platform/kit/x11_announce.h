// For the programs that the Xvfb dialog test drives: once a modal dialog shows on the X server, its
// surface is saved as PNG and its rectangle and the centre of its OK button are printed on one line
// ("x y width height okX okY") for the script to take its screenshot and click.
#pragma once

#include <cstdio>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/present/present.h"
#include "platform/user/user.h"

namespace kit_x11 {

inline void AnnounceWhenPresented(const char* surfacePng)
{
    platform::dialogs::SetModalIdleHandler([png = std::string(surfacePng), announced = false](HWND dialog) mutable {
        if (!announced && platform::present::Presented(dialog)) {
            announced = true;
            platform::present::SavePng(dialog, png.c_str());
            RECT r{}, ok{};
            GetWindowRect(dialog, &r);
            GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
            std::printf("%d %d %d %d %d %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                        (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
            std::fflush(stdout);
        }
        WaitMessage();
    });
}

}  // namespace kit_x11
