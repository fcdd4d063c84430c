/*
 * Creates the content library object and hands it out as IContentLibrary.
 */
#include "core/base/factories.h"
#include "core/library/zov_content_library.h"

HRESULT CZovContentLibrary_CoCreateInstance(IContentLibrary** out)
{
    return ZovCreateInstance<zov::CZovContentLibrary>(out);
}
