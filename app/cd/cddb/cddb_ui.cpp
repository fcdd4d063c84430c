/*
 * Keeps the interface through which the CDDB client shows messages and asks questions, with a
 * silent default. GetCddbUi reads the installed pointer at the moment of the call, so an installed
 * object must stay alive until it is replaced.
 */
#include "app/cd/cddb/cddb_ui.h"

#include <atomic>
#include <string>

#include "platform/debug/debug.h"

namespace cddb {
namespace {

class NoWindows final : public CddbUi {
public:
    int ShowMessage(const CddbMessage& message) override
    {
        const std::string line = "CDDB message " + std::to_string(message.textId) + " " + message.text + "\n";
        OutputDebugStringA(line.c_str());
        // A yes/no question has no OK button, so it is answered Yes.
        return message.type == kMessageBoxYesNo ? kAnswerYes : kAnswerOk;
    }
    std::optional<int> ChooseMatch(const CDDBDiscTexts&) override { return std::nullopt; }
    std::string LoadText(int) override { return {}; }
};

NoWindows defaultUi;
std::atomic<CddbUi*> g_installedUi{nullptr};

}  // namespace

void SetCddbUi(CddbUi* ui)
{
    g_installedUi = ui;
}

CddbUi& GetCddbUi()
{
    CddbUi* ui = g_installedUi;
    return ui != nullptr ? *ui : defaultUi;
}

}  // namespace cddb
