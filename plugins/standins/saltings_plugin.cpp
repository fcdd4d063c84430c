// The audio CD content plug-in (content kind 1), bound by its ordinal-1 factory.
#include "plugins/standins/cd_source.h"
#include "platform/loader/loader.h"

extern "C" __attribute__((visibility("hidden"))) HRESULT CZovSaltings_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<standins::CCdSourcePlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, nullptr, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CZovSaltings_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
