// The catalog control table: a card's catalogue and playlists, track texts, attributes, information
// and pictures. Changing slots save the management information before they return.
#pragma once

#include "card_device.h"

namespace cardplug {

const CatalogControlInterface& CatalogControl();

// The checks of a changing catalog call on a slot (no card 24, not prepared 48, changed card 96, write
// protection 20, room 54 or 56), and the save after it (56): 0 when they pass. The caller holds the
// table mutex.
uint32_t CheckCatalogChange(int slot);
uint32_t SaveCatalog(int slot);

} // namespace cardplug
