// The steps every content library object takes to reach a card's catalogue: the device's control
// table and device record, then the catalog table, and the handles that the numbers in card references
// stand for (a playlist's place among the card's playlists, a track's place in the card's track list).
#pragma once

#include <cstdint>

#include "card_device.h"
#include "platform/ole/ole.h"
#include "platform/types.h"

namespace zov {

struct CardCatalog {
    uint32_t device = 0;
    PD_DeviceInfo* info = nullptr;
    const CatalogControlInterface* catalog = nullptr;
};

// S_OK with every field set; otherwise the first failing step's answer (see RequestCardControl; a
// control call's non-zero code as it stands).
HRESULT OpenCardCatalog(uint32_t device, CardCatalog& out);

// The handle of the card's list of all tracks, of playlist `number` (1 = first) and of track `number`
// (1 = first in the card's track list); the catalog call's code on failure.
HRESULT CardCatalogueHandle(const CardCatalog& card, PD_Handle* out);
HRESULT CardPlaylistHandle(const CardCatalog& card, uint32_t number, PD_Handle* out);
HRESULT CardTrackHandle(const CardCatalog& card, uint32_t number, PD_Handle* out);

// A card control call's code as a result: 0 stays S_OK, any other code is handed back as it is.
inline HRESULT CardResult(uint32_t code)
{
    return static_cast<HRESULT>(code);
}

}  // namespace zov
