/*
 * Carries C strings into the text maps and map values out as BSTRs, with null strings read as
 * empty.
 */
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
    map.Set(TextOrEmpty(tag), CompactText(TextOrEmpty(value)));
}

HRESULT GetMapText(const TextMap& map, const char* tag, BSTR* out)
{
    const TextMap::Entry* found = map.Find(TextOrEmpty(tag));
    // The caller cannot tell an absent tag from one stored with an empty value.
    return TextToBstr(found == nullptr ? std::string_view() : found->value.View(), out);
}

}  // namespace zov
