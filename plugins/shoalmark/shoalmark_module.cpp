// Shoalmark.so: the memory-card content plug-in, found by its factory's export name.
#include "platform/loader/loader.h"
#include "plugins/shoalmark/card_source.h"

extern "C" __attribute__((visibility("hidden"))) HRESULT CZovShoalmark_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<shoalmark::CCardSourcePlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, "CZovShoalmark_CoCreateInstance",
     reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CZovShoalmark_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
