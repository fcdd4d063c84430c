#include "platform/controls/controls.h"

#include <mutex>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace platform::controls {

HFONT FontOf(HWND control)
{
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, 0x0031 /* WM_GETFONT */, 0, 0)))
        return font;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void Notify(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    const WORD id = static_cast<WORD>(GetWindowLongPtrA(control, GWLP_ID));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::controls
