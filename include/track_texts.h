// The enumerator over a track's TEXT entries (lyrics and other texts by type), in ascending byte order
// of the types. Next hands out one entry as three new BSTRs, or E_FAIL at the end.
#pragma once

#include <cstdint>

#include "content_model.h"

class IEnumTexts : public IZovObject {
public:
    virtual HRESULT Clone(IEnumTexts** out) = 0;
    virtual HRESULT Next(BSTR* type, BSTR* label, BSTR* text) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
};
