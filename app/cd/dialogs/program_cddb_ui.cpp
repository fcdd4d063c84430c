/*
 * Gives the CDDB code its user interface: message boxes, the choice among matches, and texts by
 * id. One shared object, made on first use, serves its callers.
 */
#include "app/cd/dialogs/program_cddb_ui.h"

#include <string>

#include "app/cd/dialogs/cddb_match_dialog.h"
#include "app/shell/app_strings.h"

namespace cd_dialogs {

int ProgramCddbUi::ShowMessage(const cddb::CddbMessage& message)
{
    std::string text = message.text;
    // An id of 0 means that the message brings its own text; any other id replaces that text.
    if (message.textId != 0) {
        text = LoadAppString(static_cast<UINT>(message.textId));
        // The number goes into the string's "%d"; the string is never used as a format itself.
        const size_t at = text.find("%d");
        // Only the first "%d" is replaced: with 12, "%d discs" becomes "12 discs". Without an
        // argument the text stays unchanged.
        if (message.argument && at != std::string::npos)
            text.replace(at, 2, std::to_string(*message.argument));
    }
    const HWND owner = message.owner == cddb::MessageOwner::kActiveWindow ? GetActiveWindow() : nullptr;
    return MessageBoxA(owner, text.c_str(), LoadAppString(static_cast<UINT>(message.captionId)).c_str(),
                       message.type);
}

std::optional<int> ProgramCddbUi::ChooseMatch(const CDDBDiscTexts& candidates)
{
    int chosen = 0;
    CCDDBMatchDlg dialog(CWnd::FromHandle(GetActiveWindow()));
    dialog.SetCandidates(candidates, &chosen);
    // Cancel gives no value, and neither does an OK that left the initial 0 in place.
    if (dialog.DoModal() != IDOK || chosen < 1)
        return std::nullopt;
    return chosen;
}

std::string ProgramCddbUi::LoadText(int id)
{
    return LoadAppString(static_cast<UINT>(id));
}

ProgramCddbUi& TheProgramCddbUi()
{
    static ProgramCddbUi ui;
    return ui;
}

}  // namespace cd_dialogs
