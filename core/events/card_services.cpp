/*
 * Resolves the card entry points by ordinal and turns a request for a control table into an
 * HRESULT. RequestCardControl picks its entry from CurrentCardServices, which prefers the override
 * and otherwise binds the module on first use.
 */
#include "core/events/card_services.h"

#include "platform/loader/loader.h"

namespace zov {
namespace {

constexpr const char* kStreamProcessorModule = "OV004.dll";

// Borrowed: the structure is read through this pointer at each use, so it must stay alive until it
// is replaced.
const CardServices* g_override = nullptr;

template <class Function>
void Bind(HMODULE module, WORD ordinal, Function& slot)
{
    // Through the generic function type, which converts to and from every other without a warning.
    const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    slot = reinterpret_cast<Function>(generic);
}

CardServices BindStreamProcessor()
{
    // Zeroed first, so that a module that does not load leaves every entry null.
    CardServices services{};
    HMODULE module = LoadLibraryA(kStreamProcessorModule);
    if (module == nullptr)
        return services;
    Bind(module, 70, services.GetDeviceList);
    Bind(module, 71, services.GetDeviceCount);
    Bind(module, 72, services.OpenDeviceLayer);
    Bind(module, 73, services.CloseDeviceLayer);
    Bind(module, 74, services.IsDeviceLayerOpen);
    Bind(module, 80, services.GetDeviceControlInterface);
    Bind(module, 81, services.GetTransferControlInterface);
    Bind(module, 82, services.GetCatalogControlInterface);
    Bind(module, 83, services.GetTrackExtrasControlInterface);
    return services;  // the module stays loaded for the life of the process, as an import would
}

}  // namespace

const CardServices& CurrentCardServices()
{
    if (g_override != nullptr)
        return *g_override;
    // Initialised once, even when threads race here. A failed load is kept too, so it is not tried
    // again in this process.
    static const CardServices bound = BindStreamProcessor();
    return bound;
}

HRESULT RequestCardControl(CardControl which, uint32_t device, const void** table)
{
    *table = nullptr;
    const CardServices& cards = CurrentCardServices();
    // Stays null for an unknown `which` as well as for an unbound entry; both end in E_FAIL.
    int (*request)(int, void**) = nullptr;
    switch (which) {
    case CardControl::kDevice: request = cards.GetDeviceControlInterface; break;
    case CardControl::kTransfer: request = cards.GetTransferControlInterface; break;
    case CardControl::kCatalog: request = cards.GetCatalogControlInterface; break;
    case CardControl::kTrackExtras: request = cards.GetTrackExtrasControlInterface; break;
    }
    if (request == nullptr)
        return E_FAIL;
    void* handedOut = nullptr;
    const int answer = request(static_cast<int>(device), &handedOut);
    if (answer == 1 && handedOut != nullptr) {
        *table = handedOut;
        return S_OK;
    }
    // An answer of 1 without a table becomes E_FAIL, while -6 passes through and, being negative,
    // still reads as a failure.
    return answer == 0 || answer == 1 ? E_FAIL : static_cast<HRESULT>(answer);
}

}  // namespace zov

void ZovCore_UseCardServices(const zov::CardServices* services)
{
    zov::g_override = services;
}
