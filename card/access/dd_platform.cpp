/*
 * Holds the platform class by which the library chooses how to reach a drive; unsupported until
 * set.
 */
#include "card/access/dd_platform.h"

#include "card/access/quayside.h"

namespace quayside {

namespace {

BYTE g_platformClass = DD_PLATFORM_UNSUPPORTED;   // set by DllMain

}  // namespace

BYTE PlatformClass()
{
    return g_platformClass;
}

void SetPlatformClass(BYTE platformClass)
{
    g_platformClass = platformClass;
}

}  // namespace quayside
