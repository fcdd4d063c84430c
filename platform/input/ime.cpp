// One input context per thread holding the last confirmed result and its reading.
#include "platform/input/ime.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/input/input.h"
#include "platform/text/codepage.h"
#include "platform/user/user.h"

namespace {

struct InputContext {
    std::string result;
    std::string reading;
    bool open = false;
};

// ComposeResult fills the context of the thread it runs on, so the window that reads the result
// must belong to that same thread.
thread_local InputContext t_context;

}  // namespace

HIMC ImmGetContext(HWND)
{
    // The handle is the address of the thread's own context, so it needs no freeing and must not
    // be used after the thread ends.
    return reinterpret_cast<HIMC>(&t_context);
}

BOOL ImmReleaseContext(HWND, HIMC context)
{
    return context != nullptr;
}

LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size)
{
    if (!context)
        return IMM_ERROR_NODATA;
    const auto* c = reinterpret_cast<const InputContext*>(context);
    const std::string* text = nullptr;
    // The index is compared as a whole, so each call asks for one string; flags combined in one
    // value give IMM_ERROR_NODATA.
    switch (index) {
    case GCS_RESULTSTR: text = &c->result; break;
    case GCS_RESULTREADSTR: text = &c->reading; break;
    case GCS_COMPSTR:
    case GCS_COMPREADSTR: return 0;  // nothing is ever being composed here
    default: return IMM_ERROR_NODATA;
    }
    // A buffer that is too small is filled as far as it goes, but the full length is still
    // returned: a 4-byte result with size 3 copies 3 bytes and answers 4. The cut may fall inside
    // a double-byte character.
    if (buffer && size)
        std::memcpy(buffer, text->data(), std::min<size_t>(size, text->size()));
    return static_cast<LONG>(text->size());
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open)
{
    if (!context)
        return FALSE;
    reinterpret_cast<InputContext*>(context)->open = open != FALSE;
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC context)
{
    return context && reinterpret_cast<const InputContext*>(context)->open;
}

namespace platform::input {

void ComposeResult(std::string_view resultCp932, std::string_view readingCp932)
{
    // The strings are replaced before the focus is checked, so they can be read back even when no
    // window is told. An empty result clears them and posts nothing.
    t_context.result.assign(resultCp932);
    t_context.reading.assign(readingCp932);
    HWND target = GetFocus();
    if (!target || resultCp932.empty())
        return;
    // The message carries the first character, lead byte high: 0x82 0xA0 gives 0x82A0. The casts
    // to unsigned keep bytes above 0x7F from being sign-extended.
    const unsigned char first = static_cast<unsigned char>(resultCp932[0]);
    const WPARAM code = text::IsCp932LeadByte(first) && resultCp932.size() > 1
                            ? (static_cast<WPARAM>(first) << 8) | static_cast<unsigned char>(resultCp932[1])
                            : first;
    PostMessageA(target, WM_IME_COMPOSITION, code,
                 static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTREADSTR | GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE));
}

bool ImeDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    if (message == WM_IME_COMPOSITION) {
        // A composition message without a result counts as handled but produces no characters.
        if (!(lParam & GCS_RESULTSTR))
            return true;
        const std::string& text = t_context.result;
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // A lead byte at the very end has no trail byte and goes out alone as WM_CHAR. The
            // bytes 0x61 0x82 0xA0 give WM_CHAR 0x61, then WM_IME_CHAR 0x82A0.
            if (text::IsCp932LeadByte(c) && i + 1 < text.size()) {
                PostMessageA(hwnd, WM_IME_CHAR, (static_cast<WPARAM>(c) << 8) | static_cast<unsigned char>(text[i + 1]), 1);
                i += 2;
            } else {
                PostMessageA(hwnd, WM_CHAR, c, 1);
                ++i;
            }
        }
        return true;
    }
    if (message == WM_IME_CHAR) {
        // Sent, not posted, so that the bytes keep their place among the result's characters.
        if (wParam > 0xFF)
            SendMessageA(hwnd, WM_CHAR, (wParam >> 8) & 0xFF, lParam);
        // The low byte goes in both cases: 0x82A0 arrives as 0x82 and then 0xA0, while a value up
        // to 0xFF arrives as one WM_CHAR.
        SendMessageA(hwnd, WM_CHAR, wParam & 0xFF, lParam);
        return true;
    }
    return false;
}

}  // namespace platform::input
