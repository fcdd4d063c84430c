/*
 * Builds the player window's dialog template in code, from two place tables and a run of fixed
 * controls, and registers it with the dialog layer. PlayerTemplate builds the template on its
 * first call and hands out the same static object afterwards, which matters because registration
 * passes on its address. The tables are declared in the header too, so other code can read the
 * ids, places, bitmap stems and tips next to the places used here.
 */
#include "app/windows/player/player_template.h"

#include "app/kit/kit_classes.h"
#include "app/windows/player/player_ids.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"

namespace player {

// The template uses only the id and the place; stem and tip are for other readers of the table.
// Both volume buttons share tip 58788. The count 15 is repeated in the header, so a new button
// means changing both.
const ButtonPlace kButtons[15] = {
    {kStop, 67, 97, "GUI_STOP_BUTTON", 58783},   {kPause, 97, 97, "BTN_PAUSE_", 58784},
    {kPlay, 127, 97, "BTN_PLAY_", 58785},        {kPrevious, 206, 97, "GUI_PREVTRACK", 58786},
    {kNext, 236, 97, "BTN_NEXTTRACK_", 58787},   {kVolumeDown, 296, 97, "BTN_VOLDOWN_", 58788},
    {kVolumeUp, 408, 97, "BTN_VOLUP_", 58788},   {kWeb, 443, 7, "BTN_WEB_", 58789},
    {kRecord, 516, 7, "BTN_REC_", 58790},        {kRepeat, 443, 37, "BTN_REPMODE_", 58791},
    {kCheckOut, 516, 37, "BTN_SDWRITE_", 58792}, {kList, 443, 67, "BTN_EXPAND_", 58793},
    {kFileConvert, 516, 67, "BTN_FILECNV_", 58794}, {kOption, 443, 97, "BTN_OPTION_", 58795},
    {kQuit, 516, 97, "BTN_QUIT_", 58796},
};

const RadioPlace kRadios[3] = {
    {kSourceCdRadio, 12, 9, {1753, 1755, 1754, 2031}, 58779},
    {kSourcePcRadio, 12, 36, {2039, 2035, 2033, 2034}, 58780},
    {kSourceCardRadio, 12, 63, {2036, 2032, 2037, 2038}, 58781},
};

const platform::dialogs::DialogTemplate& PlayerTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        // The window draws its own title bar: no caption for the window manager to frame.
        d.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
        d.cx = 592;
        d.cy = 155;
        d.pixels = true;
        d.title = "Orvella";
        // Windows dialogs take the Tab order from the order of the items, so the radios come
        // before the buttons and the sliders.
        for (const RadioPlace& r : kRadios)
            d.items.push_back({kit::kFocusRadioButtonClass, "", r.id, WS_TABSTOP, 0, r.x, r.y, 25, 27});
        // BS_OWNERDRAW makes Windows ask the parent to paint the button, so the empty caption has
        // no effect on its look.
        for (const ButtonPlace& b : kButtons)
            d.items.push_back({"Button", "", b.id, BS_OWNERDRAW | WS_TABSTOP, 0, b.x, b.y, 30, 30});
        d.items.push_back({TRACKBAR_CLASSA, "", kVolumeSlider, WS_TABSTOP, 0, 326, 98, 79, 29});
        d.items.push_back({TRACKBAR_CLASSA, "", kPositionSlider, WS_TABSTOP, 0, 61, 64, 382, 29});
        // The three text rows sit at y 11, 27 and 43, level with their labels below, which start
        // at x 74 and end at 118.
        d.items.push_back({kit::kScrollTextClass, "", kPlaylistText, 0, 0, 126, 11, 180, 12});
        d.items.push_back({kit::kScrollTextClass, "", kTitleText, 0, 0, 126, 27, 180, 12});
        d.items.push_back({kit::kScrollTextClass, "", kArtistText, 0, 0, 126, 43, 180, 12});
        d.items.push_back({kit::kStaticBitmapClass, "", kNumberDisplay, 0, 0, 388, 28, 40, 14});
        d.items.push_back({kit::kStaticBitmapClass, "", kTimeDisplay, 0, 0, 356, 45, 72, 14});
        // The sign ends where the time display begins: 346 + 10 = 356.
        d.items.push_back({kit::kStaticBitmapClass, "", kSignDisplay, 0, 0, 346, 45, 10, 14});
        d.items.push_back({kit::kStaticBitmapClass, "", kStateDisplay, 0, 0, 336, 12, 19, 12});
        d.items.push_back({"Static", "", kPlaylistLabel, SS_BITMAP, 0, 74, 11, 44, 15});
        d.items.push_back({"Static", "", kTitleLabel, SS_BITMAP, 0, 74, 27, 44, 15});
        // SS_NOTIFY makes this label report clicks to the dialog; the other labels stay silent.
        d.items.push_back({"Static", "", kArtistLabel, SS_BITMAP | SS_NOTIFY, 0, 74, 43, 44, 15});
        d.items.push_back({"Static", "", kNumberLabel, SS_BITMAP, 0, 339, 27, 37, 15});
        d.items.push_back({"Static", "", kRepeatPicture, SS_BITMAP, 0, 361, 12, 67, 15});
        return d;
    }();
    return dialog;
}

void RegisterPlayerTemplate()
{
    // Looking the id up first turns a repeated call into a no-op.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(kTemplateId, &PlayerTemplate());
}

}  // namespace player
