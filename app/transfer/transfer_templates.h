// The transfer windows' dialog templates (133 check-out, 134 file conversion, 135 progress, 136 check-in), their controls at
// the places of the skin layouts, and a look-up of those places.
#pragma once

#include <span>

#include "app/resources/skin_layouts.h"
#include "platform/dialogs/dialogs.h"

namespace transfer {

constexpr UINT kCheckOutTemplate = 133;
constexpr UINT kFileConvertTemplate = 134;
constexpr UINT kProgressTemplate = 135;
constexpr UINT kCheckInTemplate = 136;

// The place of a control in a layout; a null place (all 0) when the layout has none.
const app::resources::skins::Place& PlaceOf(std::span<const app::resources::skins::Place> layout, int id);
// Registers the templates once.
void RegisterTransferTemplates();

}  // namespace transfer
