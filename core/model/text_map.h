// The text maps of titles and tracks (METADATA, USERDATA, ROMANIZED_METADATA, TEXT): one value per tag,
// kept in ascending byte order of the tags, which is also the order the package writer emits them in.
#pragma once

#include <string_view>

#include "core/model/compact_text.h"
#include "core/model/sorted_text_map.h"
#include "platform/ole/ole.h"
#include "platform/types.h"

namespace zov {

// TEXT entries: a label and the text, by type.
struct LabelledText {
    CompactText label;
    CompactText text;
};

using TextMap = SortedTextMap<CompactText>;
using LabelledTextMap = SortedTextMap<LabelledText>;

// A null text reads as empty.
inline std::string_view TextOrEmpty(const char* text)
{
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// *out = a new BSTR of the text (an empty BSTR for an empty text); E_OUTOFMEMORY with null otherwise.
HRESULT TextToBstr(std::string_view text, BSTR* out);

// Inserts the tag when absent, then stores the value.
void SetMapText(TextMap& map, const char* tag, const char* value);
// The value as a new BSTR, an empty one when the tag is absent.
HRESULT GetMapText(const TextMap& map, const char* tag, BSTR* out);

}  // namespace zov

namespace zov {

// The field = the text (null reads as empty); 0.
inline HRESULT SetField(CompactText& field, const char* text)
{
    field = TextOrEmpty(text);
    return S_OK;
}

// *out = value; E_POINTER without an out argument.
template <class T>
HRESULT Answer(T* out, T value)
{
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace zov
