#include "core/util/bstr_text.h"

#include <string>

#include <new>

#include "platform/text/codepage.h"

namespace zov {

BSTR NarrowToBstr(std::string_view text)
{
    if (text.empty())
        return EmptyBstr();
    // One conversion, straight into the string, not a measuring pass and another: the system code page
    // never gives more UTF-16 units than it had bytes.
    const int length = static_cast<int>(text.size());
    BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (wide == nullptr)
        return nullptr;
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide, length);
    if (wideLength == length)
        return wide;
    // Double-byte characters made it shorter; a BSTR carries its own length, so it is made again.
    BSTR exact = wideLength > 0 ? SysAllocStringLen(wide, static_cast<UINT>(wideLength)) : EmptyBstr();
    SysFreeString(wide);
    return exact;
}

BSTR EmptyBstr()
{
    return SysAllocStringLen(nullptr, 0);
}

HRESULT BstrToNarrow(BSTR text, std::string& out)
{
    out.clear();
    const int wideLength = text == nullptr ? 0 : static_cast<int>(SysStringLen(text));
    if (wideLength == 0)
        return S_OK;
    const int length = WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return S_OK;
    try {
        out.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    WideCharToMultiByte(CP_ACP, 0, text, wideLength, out.data(), length, nullptr, nullptr);
    return S_OK;
}

std::string TakeNarrow(BSTR text)
{
    std::string narrow;
    if (text != nullptr) {
        BstrToNarrow(text, narrow);
        SysFreeString(text);
    }
    return narrow;
}

}  // namespace zov
