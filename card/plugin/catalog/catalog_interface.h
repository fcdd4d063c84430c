// The catalog control table: a card's catalogue and playlists, track texts, attributes, information
// and pictures. Changing slots save the management information before they return.
#pragma once

#include "card_device.h"

namespace cardplug {

const CatalogControlInterface& CatalogControl();

// Saves a slot's management information (the caller holds the table mutex): 0, or 56.
uint32_t SaveCatalog(int slot);

} // namespace cardplug
