/*
 * Translates X keysyms in two independent ways: to a Windows virtual key, or to code page 932
 * text. Deliver asks VirtualKey first and turns to TypedText only when that gives 0 on a key
 * press, so a keysym added to VirtualKey stops producing text there. Both functions work from the
 * number alone and keep no state.
 */
#include "platform/present/x11_keys.h"

#include <X11/keysym.h>

#include "platform/input/input.h"
#include "platform/text/codepage.h"

namespace platform::present::x11 {

namespace {

// Encodes one code point as UTF-8, the form Utf8ToCp932 takes. The lead byte carries the top bits
// and each following byte six more: U+3042 gives E3 81 82.
std::string KeysymUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Cp932OfCodePoint(char32_t c)
{
    // Surrogates are not characters and have no valid UTF-8 form, so they type nothing.
    if (c >= 0xD800 && c <= 0xDFFF)
        return {};
    auto cp932 = text::Utf8ToCp932(KeysymUtf8(c));
    // A failed conversion becomes empty text, which Deliver does not send on.
    return cp932 ? *cp932 : std::string();
}

}  // namespace

std::string TypedText(unsigned long keysym)
{
    // Printable ASCII keysyms equal their character codes, so no conversion is needed.
    if (keysym >= 0x20 && keysym <= 0x7E)
        return std::string(1, static_cast<char>(keysym));
    if (keysym >= 0xA0 && keysym <= 0xFF)
        return Cp932OfCodePoint(static_cast<char32_t>(keysym));
    // XK_kana_fullstop (0x4A1) to XK_semivoicedsound (0x4DF) follow JIS X 0201 byte for byte.
    if (keysym >= 0x4A1 && keysym <= 0x4DF)
        return std::string(1, static_cast<char>(keysym - 0x400));
    // Unicode keysyms: 0x1000000 plus the code point (those below U+0100 have keysyms of their own).
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        return Cp932OfCodePoint(static_cast<char32_t>(keysym - 0x1000000));
    return {};
}

unsigned VirtualKey(unsigned long keysym)
{
    // Both letter cases give the capital's code, since a virtual key names the key and not the
    // character: XK_c and XK_C both give 'C'. Shift is reported through its own keysym.
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<unsigned>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<unsigned>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<unsigned>('0' + (keysym - XK_0));
    // Relies on both ranges being consecutive: XK_F5 is XK_F1 + 4 and gives VK_F1 + 4, which is
    // VK_F5.
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<unsigned>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<unsigned>(VK_NUMPAD0 + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_Tab:
    // Shift+Tab commonly arrives as this keysym; without the case, moving backwards with Tab would
    // be lost.
    case XK_ISO_Left_Tab:
        return VK_TAB;
    case XK_BackSpace:
        return VK_BACK;
    case XK_space:
        return VK_SPACE;
    case XK_Left:
    case XK_KP_Left:
        return VK_LEFT;
    case XK_Right:
    case XK_KP_Right:
        return VK_RIGHT;
    case XK_Up:
    case XK_KP_Up:
        return VK_UP;
    case XK_Down:
    case XK_KP_Down:
        return VK_DOWN;
    case XK_Home:
    case XK_KP_Home:
        return VK_HOME;
    case XK_End:
    case XK_KP_End:
        return VK_END;
    case XK_Prior:
    case XK_KP_Prior:
        return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next:
        return VK_NEXT;
    case XK_Delete:
    case XK_KP_Delete:
        return VK_DELETE;
    case XK_Insert:
    case XK_KP_Insert:
        return VK_INSERT;
    case XK_KP_Begin:
        return VK_CLEAR;
    case XK_KP_Decimal:
        return VK_DECIMAL;
    case XK_KP_Multiply:
        return VK_MULTIPLY;
    case XK_KP_Add:
        return VK_ADD;
    case XK_KP_Subtract:
        return VK_SUBTRACT;
    case XK_KP_Divide:
        return VK_DIVIDE;
    case XK_Shift_L:
    case XK_Shift_R:
        return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
        return VK_MENU;
    default:
        // Punctuation such as XK_exclam ends here, and its text then comes from TypedText.
        return 0;
    }
}

}  // namespace platform::present::x11
