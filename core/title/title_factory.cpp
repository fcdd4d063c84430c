/*
 * Makes a zov::CZovTitle and hands it out as an ITitle.
 */
#include "core/base/factories.h"
#include "core/title/zov_title.h"

HRESULT CZovTitle_CoCreateInstance(ITitle** out)
{
    return ZovCreateInstance<zov::CZovTitle>(out);
}
