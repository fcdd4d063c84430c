// The program's side of the CDDB client: its messages as message boxes of the string library, and the
// choice among several matching discs in the match dialog. Installed at start-up.
#pragma once

#include "app/cd/cddb/cddb_ui.h"

namespace cd_dialogs {

class ProgramCddbUi final : public cddb::CddbUi {
public:
    int ShowMessage(const cddb::CddbMessage& message) override;
    std::optional<int> ChooseMatch(const CDDBDiscTexts& candidates) override;
    std::string LoadText(int id) override;
};

// The one the program installs (cddb::SetCddbUi).
ProgramCddbUi& TheProgramCddbUi();

}  // namespace cd_dialogs
