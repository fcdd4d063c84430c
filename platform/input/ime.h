// Input-method results. X11 gives the kit no composition with readings, so a composed result and its
// reading enter through platform::input::ComposeResult (tests, and a presenter that has them); the
// program reads them back with ImmGetCompositionString while it handles WM_IME_COMPOSITION. There is no
// composition window and no candidate list.
#pragma once

#include <string_view>

#include "platform/user/user_types.h"

struct HIMC__;
using HIMC = HIMC__*;

constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTREADCLAUSE = 0x0400;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD GCS_RESULTCLAUSE = 0x1000;
constexpr LONG IMM_ERROR_NODATA = -1;

// The input context of the calling thread (one per thread, whatever window names it).
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// Copies up to `size` bytes of the asked string (no terminator) and answers its byte count; with no
// buffer or size 0 only the count.
LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size);
inline LONG ImmGetCompositionString(HIMC c, DWORD i, void* b, DWORD s) { return ImmGetCompositionStringA(c, i, b, s); }
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetOpenStatus(HIMC context);

namespace platform::input {

// A conversion the user confirmed: the result text and its reading (code page 932) become the calling
// thread's result strings, and WM_IME_COMPOSITION (GCS_RESULTSTR | GCS_RESULTREADSTR | GCS_RESULTCLAUSE |
// GCS_RESULTREADCLAUSE) is posted to the focus. The default window procedure then posts, in order, one
// WM_IME_CHAR per double-byte character and one WM_CHAR per single-byte character; that of WM_IME_CHAR
// sends WM_CHAR for the lead and the trail byte. An edit takes a double-byte WM_IME_CHAR whole, so only
// single-byte characters reach it as WM_CHAR. Pump before the next result.
void ComposeResult(std::string_view resultCp932, std::string_view readingCp932);

// The default handling of WM_IME_COMPOSITION and WM_IME_CHAR (used by DefWindowProc).
bool ImeDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace platform::input
