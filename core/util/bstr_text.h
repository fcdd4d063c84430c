// Narrow (system code page) text to and from BSTRs, as texts enter and leave the core.
#pragma once

#include <string>
#include <string_view>

#include "platform/ole/ole.h"
#include "platform/types.h"

namespace zov {

// A new BSTR with the text; null only when memory ran out.
BSTR NarrowToBstr(std::string_view text);
// A new empty BSTR (not null) unless memory ran out.
BSTR EmptyBstr();
// `out` = the BSTR's text in the system code page (null reads as empty); E_OUTOFMEMORY when it could
// not be converted for lack of memory.
HRESULT BstrToNarrow(BSTR text, std::string& out);
// The text of a BSTR handed to the caller, narrowed, and the BSTR freed; empty for null.
std::string TakeNarrow(BSTR text);

// The text one of an object's BSTR getters hands out, narrowed; empty when the getter fails.
template <class Object>
std::string TextOf(Object* object, HRESULT (Object::*get)(BSTR*))
{
    BSTR value = nullptr;
    std::string text;
    if (SUCCEEDED((object->*get)(&value)))
        BstrToNarrow(value, text);
    SysFreeString(value);
    return text;
}

}  // namespace zov
