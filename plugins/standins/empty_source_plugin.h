// A content plug-in that opens its source and finds no titles in it: the library's contract for Open
// (titles bear the cookie and are handed over with AddTitle) is met trivially.
#pragma once

#include "content_library.h"

namespace standins {

class CEmptySourcePlugIn final : public CZovObject<IContentPlugIn> {
public:
    HRESULT Open(const char*, IContentLibrary*, int32_t, int32_t) override { return S_OK; }
};

}  // namespace standins
