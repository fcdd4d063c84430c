// Every control of a skinned dialog that would show a caption (a check box, a radio button, a text) and
// carries none in its template has its words drawn by the skin: a label of skin_labels.txt on the dialog's
// background that ends just before the control on its row, or lies within the control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cd/dialogs/cd_detail_settings_dialog.h"
#include "app/cd/dialogs/cddb_setting_dialog.h"
#include "app/cd/dialogs/record_dialog.h"
#include "app/resources/skin_layouts.h"
#include "app/transfer/transfer_templates.h"
#include "app/windows/detail/detail_dialog.h"
#include "app/windows/detail/detail_template.h"
#include "app/windows/settings/setting_dialog.h"
#include "app/windows/settings/settings_templates.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"

namespace {

namespace skins = app::resources::skins;

struct SkinLabel {
    std::string bitmap, kind, text;
    RECT area;
};

std::vector<SkinLabel> SkinLabels()
{
    std::vector<SkinLabel> labels;
    std::ifstream in(std::string(std::getenv("ORVELLA_SOURCE_DIR")) + "/app/resources/skin_labels.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 7 || fields[6].empty())
            continue;  // panels and rules carry no words
        const int x = std::stoi(fields[2]), y = std::stoi(fields[3]);
        labels.push_back({fields[0], fields[1], fields[6], {x, y, x + std::stoi(fields[4]), y + std::stoi(fields[5])}});
    }
    return labels;
}

// Buttons that are not pictures and statics of text show the caption of their template.
bool ShowsACaption(const platform::dialogs::ItemTemplate& item)
{
    if (item.className == "Button")
        return (item.style & BS_TYPEMASK) != BS_OWNERDRAW;
    if (item.className == "Static") {
        const DWORD type = item.style & SS_TYPEMASK;
        return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
               type == SS_LEFTNOWORDWRAP;
    }
    return false;
}

// Where the dialog puts the control: its place in the skin's layout, else the template's.
RECT PlaceOf(const skins::Window& window, const platform::dialogs::ItemTemplate& item)
{
    for (const skins::Place& p : window.controls)
        if (p.id == item.id && item.id != -1)
            return {p.x, p.y, p.x + p.width, p.y + p.height};
    return {item.x, item.y, item.x + item.cx, item.y + item.cy};
}

bool Labels(const RECT& label, const RECT& control)
{
    const bool sameRow = label.top < control.bottom && control.top < label.bottom;
    const bool before = label.right >= control.left - 16 && label.right <= control.left + 2;
    const bool within = label.left >= control.left && label.left < control.right;
    return sameRow && (before || within);
}

TEST(SkinLabels, EveryControlWithoutACaptionOfItsOwnHasOneInTheSkin)
{
    settings_dialog::RegisterSettingsTemplate();
    detail_dialog::RegisterDetailTemplate();
    cd_dialogs::RegisterCddbSettingsTemplate();
    cd_dialogs::RegisterCdDetailSettingsTemplate();
    record::RegisterRecordTemplate();
    transfer::RegisterTransferTemplates();
    // The skinned dialogs: the skinned frame's dialogs, with the templates the program registers.
    const struct {
        const char* window;
        UINT templateId;
    } dialogs[] = {
        {"CCDDBSettingDlg", CCDDBSettingDlg::kTemplateId},
        {"CCDDetailSettingDlg", CCDDetailSettingDlg::kTemplateId},
        {"CRecordDlg", CRecordDlg::kTemplate},
        {"CFileConvertDlg", transfer::kFileConvertTemplate},
        {"CCheckOutDlg", transfer::kCheckOutTemplate},
        {"CCheckInDlg", transfer::kCheckInTemplate},
        {"CDetailDlg", CDetailDlg::kTemplateId},
        {"CSettingDlg", CSettingDlg::kTemplateId},
        {"CTransferProgressDlg", transfer::kProgressTemplate},
    };
    // The track details keep a row between the bit rate and the record company that never shows a value.
    const std::pair<const char*, int> blank[] = {{"CDetailDlg", CDetailDlg::kEmpty}};
    const std::vector<SkinLabel> labels = SkinLabels();
    ASSERT_FALSE(labels.empty());
    int looked = 0;
    for (const auto& dialog : dialogs) {
        const skins::Window* window = nullptr;
        for (const skins::Window& w : skins::kWindows)
            if (std::string(w.window) == dialog.window)
                window = &w;
        ASSERT_NE(window, nullptr) << dialog.window;
        const platform::dialogs::DialogTemplate* form = platform::dialogs::FindDialogTemplate(
            MAKEINTRESOURCEA(dialog.templateId));
        ASSERT_NE(form, nullptr) << dialog.window;
        for (const platform::dialogs::ItemTemplate& item : form->items) {
            if (!ShowsACaption(item) || !item.text.empty())
                continue;
            bool alwaysBlank = false;
            for (const auto& [window, id] : blank)
                alwaysBlank = alwaysBlank || (std::string(window) == dialog.window && id == item.id);
            if (alwaysBlank)
                continue;
            ++looked;
            const RECT control = PlaceOf(*window, item);
            bool labelled = false;
            for (const SkinLabel& label : labels)
                labelled = labelled || (label.bitmap == window->background && Labels(label.area, control));
            EXPECT_TRUE(labelled) << dialog.window << " " << item.className << " " << item.id << " at ("
                                  << control.left << ", " << control.top
                                  << ") shows no words: none in its template, none on " << window->background;
        }
    }
    EXPECT_GT(looked, 0);  // the value texts of the track details, labelled by the skin
}

}  // namespace
