// The templates of the settings dialog (137, its controls at the places of the skin layout) and of the
// card format dialog (732).
#pragma once

namespace settings_dialog {

void RegisterSettingsTemplate();
void RegisterFormatTemplate();

}  // namespace settings_dialog
