/*
 * Registers the window classes of the skinned controls through one shared helper, so that they
 * differ in name alone.
 */
#include "app/kit/kit_classes.h"

namespace {

BOOL RegisterPlainClass(const char* name)
{
    WNDCLASSA c{};
    c.lpfnWndProc = ::DefWindowProcA;
    c.hInstance = AfxGetInstanceHandle();
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = name;
    if (RegisterClassA(&c))
        return TRUE;
    // Read the error right after the failed call, before another API call can overwrite it.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

BOOL RegisterFocusRadioButtonClass()
{
    return RegisterPlainClass(kit::kFocusRadioButtonClass);
}

BOOL RegisterScrollTextClass()
{
    return RegisterPlainClass(kit::kScrollTextClass);
}

BOOL RegisterStaticBitmapClass()
{
    return RegisterPlainClass(kit::kStaticBitmapClass);
}

BOOL RegisterOwnerDrawScrollBarClass()
{
    return RegisterPlainClass(kit::kOwnerDrawScrollBarClass);
}
