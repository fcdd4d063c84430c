// The one table of metrics and colours.
#include "platform/gdi/metrics.h"

#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/screen.h"

namespace {

struct Metric {
    int index;
    int value;
};

constexpr int kCaptionHeight = 18;

constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 16},
    {SM_CYHSCROLL, 16},
    {SM_CYVSCROLL, 16},
    {SM_CXHSCROLL, 16},
    {SM_CYVTHUMB, 16},
    {SM_CXHTHUMB, 16},
    {SM_CYCAPTION, kCaptionHeight},
    {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3},
    {SM_CYDLGFRAME, 3},
    {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},
    {SM_CXICON, 32},
    {SM_CYICON, 32},
    {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},
    {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},
    {SM_CYMENU, 18},
    {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},
    {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},
};

constexpr COLORREF kColors[COLOR_WINDOWCOUNT] = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // tool tip text
    RGB(255, 255, 225),  // tool tip background
};

}  // namespace

int GetSystemMetrics(int index)
{
    // The screen's are the display's: the primary monitor, the client area of a window maximised on it (its
    // work area under a caption), and the rectangle around every monitor.
    switch (index) {
    case SM_CXSCREEN: {
        const RECT screen = platform::gdi::ScreenRect();
        return screen.right - screen.left;
    }
    case SM_CYSCREEN: {
        const RECT screen = platform::gdi::ScreenRect();
        return screen.bottom - screen.top;
    }
    case SM_CXFULLSCREEN: {
        const RECT work = platform::gdi::WorkArea();
        return work.right - work.left;
    }
    case SM_CYFULLSCREEN: {
        const RECT work = platform::gdi::WorkArea();
        return work.bottom - work.top - kCaptionHeight;
    }
    case SM_XVIRTUALSCREEN:
        return platform::gdi::VirtualScreen().left;
    case SM_YVIRTUALSCREEN:
        return platform::gdi::VirtualScreen().top;
    case SM_CXVIRTUALSCREEN: {
        const RECT all = platform::gdi::VirtualScreen();
        return all.right - all.left;
    }
    case SM_CYVIRTUALSCREEN: {
        const RECT all = platform::gdi::VirtualScreen();
        return all.bottom - all.top;
    }
    case SM_CMONITORS:
        return static_cast<int>(platform::gdi::Monitors().size());
    default:
        break;
    }
    for (const Metric& m : kMetrics)
        if (m.index == index)
            return m.value;
    return 0;
}

COLORREF GetSysColor(int index)
{
    return index >= 0 && index < COLOR_WINDOWCOUNT ? kColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    using namespace platform::gdi;
    static HBRUSH* brushes = [] {
        auto* table = new HBRUSH[COLOR_WINDOWCOUNT];
        for (int i = 0; i < COLOR_WINDOWCOUNT; ++i) {
            auto brush = std::make_shared<BrushObject>();
            brush->stock = true;
            brush->color = kColors[i];
            brush->pixel = ToPixel(kColors[i]);
            table[i] = InsertObject(brush);
        }
        return table;
    }();
    return index >= 0 && index < COLOR_WINDOWCOUNT ? brushes[index] : nullptr;
}

UINT GetDoubleClickTime()
{
    return 500;
}

UINT GetCaretBlinkTime()
{
    return 530;
}

LONG GetDialogBaseUnits()
{
    return static_cast<LONG>(MAKELONG(platform::gdi::kDialogBaseX, platform::gdi::kDialogBaseY));
}
