// Recording doubles of the windows the controller serves: each keeps a log of the calls it received and
// owns a hidden window of the layer, whose messages (posted and sent notices, WM_COMMAND ids) join the log,
// so that the notices travel through real queues.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/window_interfaces.h"
#include "platform/win32.h"

namespace controller_test {

class CallLog {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    // The calls since the last take.
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// A hidden top-level window of the layer whose messages of interest are logged.
class LoggedWindow {
public:
    // `name` prefixes the logged messages (a pane of a window); empty for the window itself.
    explicit LoggedWindow(CallLog& log, std::string name = {});
    ~LoggedWindow();
    LoggedWindow(const LoggedWindow&) = delete;
    LoggedWindow& operator=(const LoggedWindow&) = delete;
    HWND Handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    CallLog& log_;
    std::string name_;
    HWND hwnd_ = nullptr;
};

class PlayerDouble : public IPlayerWindow {
public:
    PlayerDouble() : window_(log) {}
    HWND Handle() const override { return window_.Handle(); }
    void SetScrollMode(int line, int mode) override;
    void ShowTrackNumber(int number) override;
    void SetPlayButtons(int state, int moveFocus) override;
    void ShowPlayTime(int milliseconds, int forceElapsed) override;
    void ShowPosition(int milliseconds, int endDrag) override;
    void ShowTrackTitle(const std::string& artist, const std::string& title, int scrollMode) override;
    void SetLinkActive(int active) override;
    void ShowRepeatMode(int mode) override;
    void ShowVolume(int volume) override;
    void EnableToolButtons(unsigned flags) override;
    void PlayCurrent() override;
    int ShowEngineMessage(const AspErrorEvent* record) override;
    void SetPositionRange(int maximum) override;
    bool IsShowingNumberAndTime() const override { return false; }
    bool IsPauseEnabled() const override { return pauseEnabled_; }
    void EnablePause(bool enable) override;
    void ShowPlaylistName(const std::string& name, int scrollMode) override;
    void ShowTrackNumberAndTime(int number, int milliseconds) override;
    void SetControlStates(int enable, int state, int location, unsigned toolFlags) override;
    void SetVolumeRange(int maximum) override;
    void OnControllerReady() override { ++readyCalls; }

    // What PlayCurrent runs (the player's play button: the controller's Play).
    std::function<void()> onPlayCurrent;
    CallLog log;
    // Kept apart from the log: how often the controller said it takes commands again.
    int readyCalls = 0;

private:
    LoggedWindow window_;
    bool pauseEnabled_ = true;
};

class PlaylistDouble : public IPlaylistWindow {
public:
    PlaylistDouble() : window_(log), playlistPane_(log, "pane 0"), trackPane_(log, "pane 1") {}
    HWND Handle() const override { return window_.Handle(); }
    void DeselectAllTracks() override;
    void SelectListItem(int pane, int row, int keepFocus) override;
    // Logs the key by its display name.
    void SelectListItemByKey(int pane, ITitle* key, int keepFocus) override;
    void EnableButtons(int which) override;
    // Logs rows by their display texts: a playlist's name, a track's title, the CD texts' title|reading.
    void UpdateList(int operation, int index, ITitle* title, ITrack* track, const CDDBTrackText* texts) override;
    int DeleteListItems(int pane, int how, int index) override;
    int SortTrackList(int pane) override;
    void RestoreLayout(int pane) override;
    HWND PaneHandle(int pane) const override;
    CallLog log;

private:
    LoggedWindow window_;
    LoggedWindow playlistPane_;
    LoggedWindow trackPane_;
};

// A transfer dialog (record, conversion, check-out): logs the errors it is given.
template <class Interface>
class TransferDouble : public Interface {
public:
    explicit TransferDouble(const char* name) : name_(name), window_(log) {}
    HWND Handle() const override { return window_.Handle(); }
    void OnOperationStatus(const AspErrorEvent* record) override
    {
        log.Add(name_ + ".OnOperationStatus(" + std::to_string(record ? record->code : -1) + ")");
    }
    CallLog log;

private:
    std::string name_;
    LoggedWindow window_;
};

// What the list-filling calls hand a dialog: the logged call names the arguments, and the objects
// passed are kept in order beside it.
struct HandedObjects {
    std::vector<ITitle*> titles;
    std::vector<ITrack*> tracks;
    std::vector<const CDDBTrackText*> texts;
};

class RecordDouble : public TransferDouble<IRecordWindow> {
public:
    RecordDouble() : TransferDouble<IRecordWindow>("record") {}
    void AddComboItem(int drives, int index, ITitle* title) override;
    void AddTrackRow(int cdList, int row, ITrack* track, const CDDBTrackText* texts) override;
    void RemoveLibraryRow(int row, ITrack* track) override;
    void SetCardPlaylist(ITitle* playlist) override;
    HandedObjects handed;
    ITitle* cardPlaylist = nullptr;
};

// The conversion dialog: its checks are the program's own MP3 and WAVE import checks.
class ConversionDouble : public TransferDouble<IConversionWindow> {
public:
    ConversionDouble() : TransferDouble<IConversionWindow>("conversion") {}
    void AddComboItem(int list, int index, ITitle* title) override;
    void AddRow(int list, int row, ITrack* track) override;
    void RemoveRow(int row, ITrack* track) override;
    int CheckMp3File(const std::string& path, int* code, ConvertFileInfo* findings) override;
    int CheckWaveFile(const std::string& path, int* code, ConvertFileInfo* findings) override;
    void ShowImportResult(const std::string& path, int code, int withNote) override;
    HandedObjects handed;
    // Whether the MP3 check also takes MPEG-2 files.
    bool mpeg2Allowed = false;
};

class CheckOutDouble : public TransferDouble<ICheckOutWindow> {
public:
    CheckOutDouble() : TransferDouble<ICheckOutWindow>("checkout") {}
    void AddComboItem(int library, int index, ITitle* title) override;
    void AddRow(int library, int row, ITrack* track) override;
    HandedObjects handed;
};

template <class Interface>
class PlainDouble : public Interface {
public:
    PlainDouble() : window_(log) {}
    HWND Handle() const override { return window_.Handle(); }
    CallLog log;

private:
    LoggedWindow window_;
};

class CheckInDouble : public PlainDouble<ICheckInWindow> {
public:
    void AddRow(int list, int row, ITrack* track) override;
    void SetCardList(ITitle* allTracks) override;
    HandedObjects handed;
    ITitle* cardList = nullptr;
};

}  // namespace controller_test
