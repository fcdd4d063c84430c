// A dialog that shows every skinned control of the kit, for the golden image and the X11 run: a
// skinned push button (OK), three bitmap radio buttons, the skinned slider, scrolling text, bitmap
// digits, an owner-drawn scroll bar, the playlist combo box, a reading-capturing edit and a list pane.
#pragma once

#include "app/kit/limit_edit.h"
#include "app/kit/list_pane.h"
#include "app/kit/owner_draw_scroll_bar.h"
#include "app/kit/scroll_text.h"
#include "app/kit/skin_button.h"
#include "app/kit/skin_slider.h"
#include "app/kit/static_bitmap.h"
#include "platform/mfc/afxwin.h"

class CKitDemoDialog : public CDialog {
public:
    CKitDemoDialog();
    // Registers the kit's window classes and loads the bitmap library; false when it is missing.
    static bool Prepare();
    static const platform::dialogs::DialogTemplate& Template();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    CSkinButton ok_;
    CFocusRadioButton radios_[3];
    CSkinSliderCtrl slider_;
    CScrollText title_;
    CStaticBitmap time_;
    COwnerDrawScrollBar bar_;
    CPlaylistComboBox playlists_;
    CLimitEdit name_;
    CWnd reading_;
    CListPane tracks_;
};
