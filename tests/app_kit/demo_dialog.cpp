/*
 * Shows the kit's skinned controls together in one modal dialog, built from a template in memory
 * and filled with fixed sample data. Prepare has to succeed before the dialog is opened, because
 * the template uses window classes registered there and the set-up loads bitmaps by name and
 * number. When the dialog opens, OnInitDialog first lets the base class run DoDataExchange, which
 * ties the members to their windows, and then gives them bitmaps, texts and positions. The control
 * ids join the template to the exchange and must agree in both.
 */
#include "tests/app_kit/demo_dialog.h"

#include "app/kit/kit_classes.h"

namespace {
constexpr int kRadioIds[3] = {1156, 1157, 1158};
// One row per radio button, in the order of kRadioIds, with the ids in the order LoadBitmaps takes
// them; the first is the up bitmap.
constexpr UINT kRadioBitmaps[3][4] = {{1753, 1755, 1754, 2031}, {2036, 2032, 2037, 2038}, {2039, 2035, 2033, 2034}};
}  // namespace

CKitDemoDialog::CKitDemoDialog()
{
    // The template is a function static, so its address stays valid for as long as the dialog may
    // use it.
    InitModalIndirect(&Template());
}

bool CKitDemoDialog::Prepare()
{
    // Worked out on the first call and kept. The chain stops at the first failure, and a later
    // call returns the same false without trying again.
    static const bool ready = LoadLibraryA("kestrelBmpJp.dll") != nullptr && LoadLibraryA("kestrelStrJp.dll") != nullptr &&
                              RegisterFocusRadioButtonClass() &&
                              RegisterScrollTextClass() && RegisterStaticBitmapClass() && RegisterOwnerDrawScrollBarClass();
    return ready;
}

const platform::dialogs::DialogTemplate& CKitDemoDialog::Template()
{
    // Filled once, on first use, and then shared by all dialogs of this class.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | DS_MODALFRAME;
        d.x = 40;
        d.y = 40;
        d.cx = 420;
        d.cy = 300;
        // The numbers are pixels, not dialog units, so the button's 79 by 30 agrees with the size
        // of its bitmaps.
        d.pixels = true;
        d.title = "Kit";
        d.items = {
            {"Button", "", IDOK, BS_OWNERDRAW | WS_TABSTOP, 0, 320, 160, 79, 30},
            {kit::kFocusRadioButtonClass, "", kRadioIds[0], 0, 0, 12, 9, 25, 27},
            {kit::kFocusRadioButtonClass, "", kRadioIds[1], 0, 0, 40, 9, 25, 27},
            {kit::kFocusRadioButtonClass, "", kRadioIds[2], 0, 0, 68, 9, 25, 27},
            {"msctls_trackbar32", "", 1105, WS_TABSTOP, 0, 12, 120, 382, 29},
            {kit::kScrollTextClass, "", 1142, 0, 0, 110, 12, 180, 12},
            {kit::kStaticBitmapClass, "", 1147, 0, 0, 110, 34, 120, 14},
            {kit::kOwnerDrawScrollBarClass, "", 32769, 1, 0, 395, 8, 16, 100},
            {"ComboBox", "", 1200, CBS_DROPDOWNLIST | WS_TABSTOP, 0, 12, 60, 180, 120},
            {"Edit", "", 1172, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 200, 60, 180, 20},
            {"Static", "", 1173, SS_LEFT, 0, 200, 86, 180, 16},
            {WC_LISTVIEWA, "", 1003, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 0, 12, 200, 396, 90},
        };
        return d;
    }();
    return dialog;
}

void CKitDemoDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDOK, ok_);
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, kRadioIds[i], radios_[i]);
    DDX_Control(dx, 1105, slider_);
    DDX_Control(dx, 1142, title_);
    DDX_Control(dx, 1147, time_);
    DDX_Control(dx, 32769, bar_);
    DDX_Control(dx, 1200, playlists_);
    DDX_Control(dx, 1172, name_);
    DDX_Control(dx, 1173, reading_);
    DDX_Control(dx, 1003, tracks_);
}

BOOL CKitDemoDialog::OnInitDialog()
{
    // Must come first: the members have no windows until the base class has run the exchange.
    CDialog::OnInitDialog();
    ok_.LoadBitmaps("BTN_PLAY_U", "BTN_PLAY_D", "BTN_PLAY_F", "BTN_PLAY_G");
    // The size comes from the bitmaps, so they are loaded before this.
    ok_.SizeToContent();
    for (int i = 0; i < 3; ++i) {
        radios_[i].LoadBitmaps(kRadioBitmaps[i][0], kRadioBitmaps[i][1], kRadioBitmaps[i][2], kRadioBitmaps[i][3]);
        radios_[i].SizeToBitmap();
    }
    radios_[0].SetCheck(1);
    slider_.LoadBitmaps(738, 739, 740, 737);
    slider_.SizeToBitmaps();
    slider_.SetRange(0, 100);
    slider_.SetPos(30);
    title_.m_background.LoadBitmap("STC_KYOKU_SCROLL");
    title_.SetText("\x83\x54\x83\x93\x83\x76\x83\x8b\x82\xcc\x8b\xc8", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e",
                   RGB(255, 255, 255), 31);  // "サンプルの曲"
    time_.SetText("12:34;");
    // Range 0 to 100, page 20, position 40. With that page the highest position is 100 - 20 + 1 =
    // 81.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 40, 0};
    bar_.SetPartColors(0, RGB(199, 195, 217), RGB(255, 255, 255), RGB(90, 84, 153), RGB(199, 195, 217), RGB(90, 84, 153),
                       RGB(255, 255, 255), RGB(199, 195, 217), RGB(255, 255, 255), RGB(90, 84, 153));
    bar_.SetPartColors(1, RGB(199, 195, 217), RGB(255, 255, 255), RGB(90, 84, 153), RGB(199, 195, 217), RGB(90, 84, 153),
                       RGB(255, 255, 255), RGB(199, 195, 217), RGB(255, 255, 255), RGB(90, 84, 153));
    bar_.SetScrollInfo(&info, FALSE);
    playlists_.InsertAllEntry(0, nullptr);
    playlists_.SetCurSel(0);
    // Both are members of this dialog, so the pointer lasts as long as the name box.
    name_.m_readingBox = &reading_;
    name_.LimitText(60);
    // Wider and taller than the pane: both bars show.
    COwnerDrawListCtrl& list = tracks_.List();
    list.SetDrawFlags(COwnerDrawListCtrl::kHighlightFirstRow);
    // The three columns take 200 + 150 + 80 = 430 pixels, while the pane is 396 wide.
    list.InsertColumn(0, "\x8b\xc8\x96\xbc", LVCFMT_LEFT, 200);  // "曲名"
    list.InsertColumn(1, "\x83\x41\x81\x5b\x83\x65\x83\x42\x83\x58\x83\x67", LVCFMT_LEFT, 150);  // "アーティスト"
    list.InsertColumn(2, "\x8e\x9e\x8a\xd4", LVCFMT_RIGHT, 80);  // "時間"
    const char* titles[] = {"\x82\xb7\x82\xd7\x82\xc4\x82\xcc\x8b\xc8", "\x83\x54\x83\x93\x83\x76\x83\x8b\x82\xcc\x8b\xc8",
                            "\x96\xe9\x96\xbe\x82\xaf\x82\xcc\x89\xcc", "\x8a\x43\x95\xd3\x82\xcc\x93\xb9"};
    for (int row = 0; row < 6; ++row) {
        // Six rows share four titles, so rows 4 and 5 repeat the first two.
        list.InsertItem(row, titles[row % 4]);
        list.SetItemText(row, 1, "Sample Artist");
        list.SetItemText(row, 2, row % 2 ? "4:05" : "12:34");
    }
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Sent last, when the columns, rows and selection are in place.
    tracks_.SendMessage(UM_LIST_SCROLLED);
    // TRUE leaves the first focus to the dialog manager, which picks the first tab stop, here the
    // IDOK button.
    return TRUE;
}
