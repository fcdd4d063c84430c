#include "app/kit/reading_collector.h"

#include <algorithm>

#include "platform/input/ime.h"
#include "platform/text/codepage.h"

namespace kit {

namespace {

constexpr DWORD kResultBytes = 127;

CString ReadString(HIMC context, DWORD index)
{
    char text[kResultBytes + 1] = {};
    const LONG bytes = std::clamp<LONG>(ImmGetCompositionStringA(context, index, text, kResultBytes), 0, kResultBytes);
    text[bytes] = '\0';
    return CString(text);
}

// Counted directly rather than as characters x 2 - bytes, so that a result cut inside a double-byte
// character at the byte limit does not count its lead byte as a single-byte character.
int CountSingleBytes(const CString& text)
{
    int count = 0;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])))
            ++i;
        else
            ++count;
    }
    return count;
}

}  // namespace

ImeResult ReadImeResult(HWND contextWindow)
{
    ImeResult result;
    HIMC context = ImmGetContext(contextWindow);
    const CString text = ReadString(context, GCS_RESULTSTR);
    result.bytes = text.GetLength();
    result.singleBytes = CountSingleBytes(text);
    result.reading = ReadString(context, GCS_RESULTREADSTR);
    ImmReleaseContext(contextWindow, context);
    return result;
}

void TypedReading::Skip(int count)
{
    skip_ = std::max(0, count);
    trailNext_ = false;
}

bool TypedReading::Take(WPARAM c)
{
    if (trailNext_) {
        trailNext_ = false;
        return false;
    }
    if (c <= 0xFF && IsDBCSLeadByte(static_cast<BYTE>(c))) {
        trailNext_ = true;
        return false;
    }
    if (!IsReadingCharacter(c))
        return false;
    if (skip_ > 0) {
        --skip_;
        return false;
    }
    return true;
}

}  // namespace kit
