#include "core/model/text_map.h"

#include "core/util/bstr_text.h"

namespace zov {

HRESULT TextToBstr(std::string_view text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = NarrowToBstr(text);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

void SetMapText(TextMap& map, const char* tag, const char* value)
{
    map.insert_or_assign(std::string(TextOrEmpty(tag)), std::string(TextOrEmpty(value)));
}

HRESULT GetMapText(const TextMap& map, const char* tag, BSTR* out)
{
    const auto found = map.find(std::string(TextOrEmpty(tag)));
    return TextToBstr(found == map.end() ? std::string_view() : std::string_view(found->second), out);
}

}  // namespace zov
