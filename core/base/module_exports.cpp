// The module's export table and entry routine. Factories whose classes come later join the table with
// them, at the ordinals the importers bind.
#include "core/base/factories.h"
#include "core/events/zov_event_manager.h"
#include "package_registry.h"
#include "platform/loader/loader.h"

HRESULT CZovEventManager_CoCreateInstance(IEventManager** out)
{
    return ZovCreateInstance<zov::CZovEventManager>(out);
}

namespace {

// Through the generic function type, which converts to and from every other without a warning.
template <class Function>
FARPROC Proc(Function* function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const PlatformExport kExports[] = {
    {1, nullptr, Proc(&CZovGraphicButton_CoCreateInstance)},
    {2, nullptr, Proc(&CZovEventManager_CoCreateInstance)},
    {3, nullptr, Proc(&CZovFileItem_CoCreateInstance)},
    {4, nullptr, Proc(&CZovMarker_CoCreateInstance)},
    {5, nullptr, Proc(&CZovMenuController_CoCreateInstance)},
    {6, nullptr, Proc(&CZovTitle_CoCreateInstance)},
    {7, nullptr, Proc(&CZovMenuPage_CoCreateInstance)},
    {8, nullptr, Proc(&CZovPageSequence_CoCreateInstance)},
    {9, nullptr, Proc(&CZovSlideshowController_CoCreateInstance)},
    {10, nullptr, Proc(&CZovTrack_CoCreateInstance)},
    {11, nullptr, Proc(&CZovContentLibrary_CoCreateInstance)},
    {0, "RegisterPackageDataSource", Proc(&RegisterPackageDataSource)},
    {0, "WithdrawPackageDataSource", Proc(&WithdrawPackageDataSource)},
    {0, "LookupPackageDataSource", Proc(&LookupPackageDataSource)},
};

// The entry routine has no work of its own.
BOOL ModuleEntry(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
ORVELLA_MODULE_ENTRY(ModuleEntry);
