// The template of the track detail dialog (660), its controls at the places of the skin layout.
#pragma once

namespace detail_dialog {

void RegisterDetailTemplate();

}  // namespace detail_dialog
