/*
 * Reaches a card's catalogue in steps and turns the numbers of card references into handles.
 * OpenCardCatalog must succeed first, because the other functions use its table and device record
 * without checking them.
 */
#include "core/events/card_catalog.h"

#include "core/events/card_services.h"

namespace zov {

HRESULT OpenCardCatalog(uint32_t device, CardCatalog& out)
{
    // Fields are filled only after the last step, so a failure leaves the cleared struct rather
    // than a half-filled one.
    out = CardCatalog{};
    const DeviceControlInterface* control = nullptr;
    if (const HRESULT result = RequestCardControl(CardControl::kDevice, device, &control); result != S_OK)
        return result;
    PD_DeviceInfo* info = nullptr;
    if (const uint32_t code = control->GetDeviceInfo(device, &info); code != 0)
        return CardResult(code);
    if (info == nullptr)
        return E_FAIL;
    const CatalogControlInterface* catalog = nullptr;
    if (const HRESULT result = RequestCardControl(CardControl::kCatalog, device, &catalog); result != S_OK)
        return result;
    out.device = device;
    out.info = info;
    out.catalog = catalog;
    return S_OK;
}

HRESULT CardCatalogueHandle(const CardCatalog& card, PD_Handle* out)
{
    *out = nullptr;
    const uint32_t code = card.catalog->GetCatalog(card.info, out);
    // A call can report 0 yet deliver no handle; that becomes E_FAIL, so S_OK always comes with a
    // handle.
    return code != 0 ? CardResult(code) : (*out != nullptr ? S_OK : E_FAIL);
}

HRESULT CardPlaylistHandle(const CardCatalog& card, uint32_t number, PD_Handle* out)
{
    *out = nullptr;
    const uint32_t code = card.catalog->GetPlaylist(card.info, number, out);
    return code != 0 ? CardResult(code) : (*out != nullptr ? S_OK : E_FAIL);
}

HRESULT CardTrackHandle(const CardCatalog& card, uint32_t number, PD_Handle* out)
{
    // Track numbers count within the list of all tracks, so its handle is needed first.
    PD_Handle catalogue = nullptr;
    if (const HRESULT result = CardCatalogueHandle(card, &catalogue); result != S_OK)
        return result;
    *out = nullptr;
    const uint32_t code = card.catalog->GetPlaylistTrack(catalogue, number, out);
    return code != 0 ? CardResult(code) : (*out != nullptr ? S_OK : E_FAIL);
}

}  // namespace zov
