// The recording dialog's template (153): its controls at the places of the skin's layout.
#include "app/cd/dialogs/record_dialog.h"
#include "app/kit/kit_classes.h"
#include "app/resources/skin_layouts.h"
#include "app/transfer/transfer_templates.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"

namespace skins = app::resources::skins;

namespace record {

namespace {

// Class, style and text are given here, while position and size are looked up by control id in the
// skin's layout table. Moving a control therefore means changing the layout, and adding one needs
// an entry there as well as an item below.
platform::dialogs::ItemTemplate RecordItem(const char* cls, int id, DWORD style, const char* text = "")
{
    const skins::Place& p = transfer::PlaceOf(skins::kRecordControls, id);
    return {cls, text, id, style, 0, p.x, p.y, p.width, p.height};
}

const platform::dialogs::DialogTemplate& RecordTemplate()
{
    // Built once, on the first call, and kept for the life of the program. It has to stay at one
    // address because registration hands out a pointer to it.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 592;
        d.cy = 515;
        d.pixels = true;
        // The text is spelled as code page 932 bytes, so it does not depend on the encoding the
        // source is saved in.
        d.title = "\x98\x5E\x89\xB9";  // "録音"
        // Owner-drawn buttons get no face from Windows; their owner has to paint them, which is
        // why they carry no text here.
        const DWORD button = BS_OWNERDRAW | WS_TABSTOP;
        const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
        // One row at a time can be selected, and the selection stays visible when the focus moves
        // to another control.
        const DWORD list = LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP | WS_BORDER;
        d.items.push_back(RecordItem("Static", CRecordDlg::kSourceIcon, SS_BITMAP));
        // Sorted by text, so an entry's index is not the order in which it was added.
        d.items.push_back(RecordItem("ComboBox", CRecordDlg::kDriveCombo,
                                     CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP));
        d.items.push_back(RecordItem("Edit", CRecordDlg::kArtistEdit, edit));
        d.items.push_back(RecordItem("Edit", CRecordDlg::kArtistReadingEdit, edit));
        d.items.push_back(RecordItem(WC_LISTVIEWA, CRecordDlg::kCdList, list));
        d.items.push_back(RecordItem("Button", CRecordDlg::kSelectAll, button));
        d.items.push_back(RecordItem("Button", CRecordDlg::kClearAll, button));
        d.items.push_back(RecordItem("Button", CRecordDlg::kSwitchView, button));
        d.items.push_back(RecordItem("Static", CRecordDlg::kDestinationIcon, SS_BITMAP));
        // CBS_DROPDOWN lets the user type a name that is not in the list. The run relies on this:
        // it reads the window text and treats a selection of -1 as possibly a new playlist.
        d.items.push_back(RecordItem("ComboBox", CRecordDlg::kPlaylistCombo,
                                     CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT | WS_VSCROLL | WS_TABSTOP));
        d.items.push_back(RecordItem("Edit", CRecordDlg::kReadingEdit, edit));
        d.items.push_back(RecordItem(WC_LISTVIEWA, CRecordDlg::kPlaylistList, list));
        // Left without CBS_SORT, unlike the other two combo boxes, because record::BitRateOfChoice
        // goes by position. Sorting as text would put "128" ahead of "64" and could change what an
        // index means.
        d.items.push_back(RecordItem("ComboBox", CRecordDlg::kBitRateCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
        // "SDカードへ転送する"
        d.items.push_back(RecordItem("Button", CRecordDlg::kSendToCard, BS_AUTOCHECKBOX | WS_TABSTOP,
                                     "\x53\x44\x83\x4A\x81\x5B\x83\x68\x82\xD6\x93\x5D\x91\x97\x82\xB7\x82\xE9"));
        // The four space figures differ only in id. They are display fields, so they get no tab
        // stop.
        for (int id : {CRecordDlg::kPcUsed, CRecordDlg::kPcFree, CRecordDlg::kCardUsed, CRecordDlg::kCardFree})
            d.items.push_back(RecordItem(kit::kScrollTextClass, id, 0));
        d.items.push_back(RecordItem("Button", CRecordDlg::kCddbButton, button));
        d.items.push_back(RecordItem("Button", CRecordDlg::kExecute, button));
        d.items.push_back(RecordItem("Button", CRecordDlg::kClose, button));
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterRecordTemplate()
{
    // The lookup makes repeated calls harmless, since a template already found is not registered
    // again. It takes the id in its resource-name form, while registration takes the plain number.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CRecordDlg::kTemplate)))
        platform::dialogs::RegisterDialogTemplate(CRecordDlg::kTemplate, &RecordTemplate());
}

}  // namespace record
