/*
 * Creates CZovTrack objects and hands them out through the ITrack interface.
 */
#include "core/base/factories.h"
#include "core/track/zov_track.h"

HRESULT CZovTrack_CoCreateInstance(ITrack** out)
{
    return ZovCreateInstance<zov::CZovTrack>(out);
}
