#include "core/util/bstr_text.h"

#include <new>

#include "platform/text/codepage.h"

namespace zov {

BSTR NarrowToBstr(std::string_view text)
{
    if (text.empty())
        return EmptyBstr();
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return EmptyBstr();
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(wideLength));
    if (out == nullptr)
        return nullptr;
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, out, wideLength);
    return out;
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
