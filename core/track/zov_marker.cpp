/*
 * Keeps one point of a track as plain values: the exported creator at the end hands out a marker
 * that still reads time 0 and address 0, and Init then fills it for the getters.
 */
#include "core/track/zov_marker.h"

#include "core/base/factories.h"
#include "core/model/text_map.h"

namespace zov {

HRESULT CZovMarker::Init(ITrack* owner, const char* name, int32_t time, int32_t address)
{
    owner_ = owner;
    name_ = TextOrEmpty(name);
    time_ = time;
    address_ = address;
    return S_OK;
}

HRESULT CZovMarker::GetName(BSTR* out)
{
    return TextToBstr(name_, out);
}

HRESULT CZovMarker::GetTime(int32_t* out)
{
    return Answer<int32_t>(out, time_);
}

HRESULT CZovMarker::GetAddress(int32_t* out)
{
    return Answer<int32_t>(out, address_);
}

}  // namespace zov

HRESULT CZovMarker_CoCreateInstance(IMarker** out)
{
    return ZovCreateInstance<zov::CZovMarker>(out);
}
