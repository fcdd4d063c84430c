// The memory-card content plug-in (content kind 2), found by its factory's export name.
#include "empty_source_plugin.h"
#include "platform/loader/loader.h"

extern "C" __attribute__((visibility("hidden"))) HRESULT CZovShoalmark_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<standins::CEmptySourcePlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, "CZovShoalmark_CoCreateInstance",
     reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CZovShoalmark_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
