/*
 * Turns the calls and window messages a controller sends to its windows into lines of text, which
 * a test can compare as one sequence. The overrides format their arguments and add them to the
 * double's log, while the hidden windows' shared procedure writes the messages it recognises into
 * that same log, so direct calls and messages keep their relative order. Objects passed by the
 * list-filling calls are kept as pointers beside the log. A few overrides also act or answer: one
 * runs a callback, two run real file checks, and some return fixed or computed results.
 */
#include "tests/app_controller/window_doubles.h"

#include "app/cd/drive/cddb_track_text.h"
#include "app/cd/import_check/mp3_check.h"
#include "app/cd/import_check/wave_check.h"
#include "app/controller/controller_messages.h"
#include "app/kit/owner_draw_list_ctrl.h"
#include "app/model/playlist_item.h"
#include "app/model/track_item.h"

namespace controller_test {
namespace {

constexpr char kDoubleClass[] = "ControllerTestWindow";

// Registration happens once per process, because a second RegisterClassA with the same name would
// fail. The static's initializer runs on the first call only, so the procedure of that call serves
// every later window.
void RegisterDoubleClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = kDoubleClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    (void)registered;
}

// Builds the common line format: Call("SetScrollMode", {1, 0}) gives "SetScrollMode(1, 0)", and an
// empty list gives "name()". Tests compare these strings exactly, so the ", " separator matters. A
// bool prints as 1 or 0.
std::string Call(const char* name, std::initializer_list<long long> arguments)
{
    std::string line = std::string(name) + "(";
    bool first = true;
    for (long long a : arguments) {
        line += (first ? "" : ", ") + std::to_string(a);
        first = false;
    }
    return line + ")";
}

}  // namespace

// The log is held by reference and must outlive the window. The doubles meet this by declaring
// their log before their windows, since members are destroyed in reverse order.
LoggedWindow::LoggedWindow(CallLog& log, std::string name) : log_(log), name_(std::move(name))
{
    RegisterDoubleClass(&LoggedWindow::Procedure);
    hwnd_ = CreateWindowExA(0, kDoubleClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The pointer is stored only after creation, so messages sent from within CreateWindowExA find
    // null in Procedure and get default handling.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Messages sent by DestroyWindow still reach Procedure with a usable object, because the members
// are destroyed only after this body ends.
LoggedWindow::~LoggedWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

LRESULT CALLBACK LoggedWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<LoggedWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr) {
        switch (message) {
        case WM_COMMAND:
            // Only the low word, the command id, is logged: a wParam of 0x00010005 gives
            // "WM_COMMAND 5".
            self->log_.Add("WM_COMMAND " + std::to_string(LOWORD(wParam)));
            return 0;
        case UM_CONTROLLER_NOTIFY:
        case UM_PROGRESS_STEP:
        case UM_PROGRESS_NEXT_ITEM:
        case UM_PROGRESS_PERCENT:
            // The message is logged by its numeric value, followed by both parameters. The line
            // does not carry the window's name.
            self->log_.Add(Call("message", {static_cast<long long>(message), static_cast<long long>(wParam), lParam}));
            return 0;
        case UM_LIST_SCROLLED:
            // Here the name tells the panes apart, as in "pane 1 UM_LIST_SCROLLED". With an empty
            // name the line starts with a space.
            self->log_.Add(self->name_ + " UM_LIST_SCROLLED");
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PlayerDouble::SetScrollMode(int line, int mode) { log.Add(Call("SetScrollMode", {line, mode})); }
void PlayerDouble::ShowTrackNumber(int number) { log.Add(Call("ShowTrackNumber", {number})); }
void PlayerDouble::SetPlayButtons(int state, int moveFocus) { log.Add(Call("SetPlayButtons", {state, moveFocus})); }
void PlayerDouble::ShowPlayTime(int ms, int forceElapsed) { log.Add(Call("ShowPlayTime", {ms, forceElapsed})); }
void PlayerDouble::ShowPosition(int ms, int endDrag) { log.Add(Call("ShowPosition", {ms, endDrag})); }
void PlayerDouble::ShowTrackTitle(const std::string& artist, const std::string& title, int scrollMode)
{
    log.Add("ShowTrackTitle(" + artist + ", " + title + ", " + std::to_string(scrollMode) + ")");
}
void PlayerDouble::SetLinkActive(int active) { log.Add(Call("SetLinkActive", {active})); }
void PlayerDouble::ShowRepeatMode(int mode) { log.Add(Call("ShowRepeatMode", {mode})); }
void PlayerDouble::ShowVolume(int volume) { log.Add(Call("ShowVolume", {volume})); }
void PlayerDouble::EnableToolButtons(unsigned flags) { log.Add(Call("EnableToolButtons", {flags})); }
// The call is logged before the callback runs, so whatever the callback causes follows it in the
// log.
void PlayerDouble::PlayCurrent()
{
    log.Add("PlayCurrent()");
    if (onPlayCurrent)
        onPlayCurrent();
}
// A null record is logged as -1. The result is 1 in either case.
int PlayerDouble::ShowEngineMessage(const AspErrorEvent* record)
{
    log.Add(Call("ShowEngineMessage", {record ? record->code : -1}));
    return 1;
}
void PlayerDouble::SetPositionRange(int maximum) { log.Add(Call("SetPositionRange", {maximum})); }
void PlayerDouble::EnablePause(bool enable)
{
    // Remembered so that IsPauseEnabled answers with the last state set.
    pauseEnabled_ = enable;
    log.Add(Call("EnablePause", {enable}));
}
void PlayerDouble::ShowPlaylistName(const std::string& name, int scrollMode)
{
    log.Add("ShowPlaylistName(" + name + ", " + std::to_string(scrollMode) + ")");
}
void PlayerDouble::ShowTrackNumberAndTime(int number, int milliseconds)
{
    log.Add(Call("ShowTrackNumberAndTime", {number, milliseconds}));
}
void PlayerDouble::SetControlStates(int enable, int state, int location, unsigned toolFlags)
{
    // The flags are logged as a signed int, so a set top bit prints as a negative number here,
    // unlike in EnableToolButtons.
    log.Add(Call("SetControlStates", {enable, state, location, static_cast<int>(toolFlags)}));
}
void PlayerDouble::SetVolumeRange(int maximum) { log.Add(Call("SetVolumeRange", {maximum})); }

void PlaylistDouble::DeselectAllTracks() { log.Add("DeselectAllTracks()"); }
void PlaylistDouble::SelectListItem(int pane, int row, int keepFocus) { log.Add(Call("SelectListItem", {pane, row, keepFocus})); }
void PlaylistDouble::SelectListItemByKey(int pane, ITitle* key, int keepFocus)
{
    const std::string name = key ? CPlaylistItem(key).GetDisplayName() : "null";
    log.Add("SelectListItemByKey(" + std::to_string(pane) + ", " + name + ", " + std::to_string(keepFocus) + ")");
}
void PlaylistDouble::EnableButtons(int which) { log.Add(Call("EnableButtons", {which})); }
// The title takes precedence when both a title and a track are given. A playlist "Mix" without
// texts at index 2 gives "UpdateList(1, 2, Mix, none)" for operation 1.
void PlaylistDouble::UpdateList(int operation, int index, ITitle* title, ITrack* track, const CDDBTrackText* texts)
{
    std::string object = "none";
    if (title != nullptr)
        object = CPlaylistItem(title).GetDisplayName();
    else if (track != nullptr)
        object = CTrackItem(track).GetDisplayTitle();
    log.Add("UpdateList(" + std::to_string(operation) + ", " + std::to_string(index) + ", " + object + ", " +
            (texts ? texts->title + "|" + texts->romanizedTitle : std::string("none")) + ")");
}
// Nothing is deleted; the call is only logged and answered with 0.
int PlaylistDouble::DeleteListItems(int pane, int how, int index)
{
    log.Add(Call("DeleteListItems", {pane, how, index}));
    return 0;
}
int PlaylistDouble::SortTrackList(int pane)
{
    log.Add(Call("SortTrackList", {pane}));
    // Pane 1 gives 0, pane 0 gives -1 and pane 2 gives 1.
    return pane == 1 ? 0 : pane - 1;
}
void PlaylistDouble::RestoreLayout(int pane) { log.Add(Call("RestoreLayout", {pane})); }
// Any pane other than 0 gets the track pane's handle.
HWND PlaylistDouble::PaneHandle(int pane) const { return pane == 0 ? playlistPane_.Handle() : trackPane_.Handle(); }

void RecordDouble::AddComboItem(int drives, int index, ITitle* title)
{
    log.Add(Call("AddComboItem", {drives, index}));
    handed.titles.push_back(title);
}
void RecordDouble::AddTrackRow(int cdList, int row, ITrack* track, const CDDBTrackText* texts)
{
    log.Add(Call("AddTrackRow", {cdList, row}) + (texts ? " " + texts->title : ""));
    handed.tracks.push_back(track);
    // Null texts are stored too, which keeps this list in step with the tracks as long as only
    // rows are added. RemoveLibraryRow adds a track without texts and so shifts the two apart.
    handed.texts.push_back(texts);
}
void RecordDouble::RemoveLibraryRow(int row, ITrack* track)
{
    log.Add(Call("RemoveLibraryRow", {row}));
    handed.tracks.push_back(track);
}
void RecordDouble::SetCardPlaylist(ITitle* playlist)
{
    log.Add("SetCardPlaylist()");
    // Only the latest playlist is kept, and the log line does not show whether it was null.
    cardPlaylist = playlist;
}

void ConversionDouble::AddComboItem(int list, int index, ITitle* title)
{
    log.Add(Call("AddComboItem", {list, index}));
    handed.titles.push_back(title);
}
void ConversionDouble::AddRow(int list, int row, ITrack* track)
{
    log.Add(Call("AddRow", {list, row}));
    handed.tracks.push_back(track);
}
// Removed tracks join the same list as added ones, so only the log tells them apart.
void ConversionDouble::RemoveRow(int row, ITrack* track)
{
    log.Add(Call("RemoveRow", {row}));
    handed.tracks.push_back(track);
}
int ConversionDouble::CheckMp3File(const std::string& path, int* code, ConvertFileInfo* findings)
{
    log.Add("CheckMp3File(" + path + ")");
    // The flag is read at each call, so a test can change it between two checks.
    return cd_import::CheckMp3File(path.c_str(),
                                   mpeg2Allowed ? cd_import::Mp3Mode::kMpeg1AndMpeg2 : cd_import::Mp3Mode::kMpeg1Only,
                                   code, findings);
}
int ConversionDouble::CheckWaveFile(const std::string& path, int* code, ConvertFileInfo* findings)
{
    log.Add("CheckWaveFile(" + path + ")");
    return cd_import::CheckWaveFile(path.c_str(), code, findings);
}
void ConversionDouble::ShowImportResult(const std::string& path, int code, int withNote)
{
    log.Add("ShowImportResult(" + path + ", " + std::to_string(code) + ", " + std::to_string(withNote) + ")");
}

void CheckOutDouble::AddComboItem(int library, int index, ITitle* title)
{
    log.Add(Call("AddComboItem", {library, index}));
    handed.titles.push_back(title);
}
void CheckOutDouble::AddRow(int library, int row, ITrack* track)
{
    log.Add(Call("AddRow", {library, row}));
    handed.tracks.push_back(track);
}

void CheckInDouble::AddRow(int list, int row, ITrack* track)
{
    log.Add(Call("AddRow", {list, row}));
    handed.tracks.push_back(track);
}
// The line is the same for a null list; the argument itself is found in cardList.
void CheckInDouble::SetCardList(ITitle* allTracks)
{
    log.Add("SetCardList()");
    cardList = allTracks;
}

}  // namespace controller_test
