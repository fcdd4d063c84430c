// The player window: the program's hub, a modeless dialog (template 658) drawn wholly from skin bitmaps,
// with its own bitmap title bar and frame buttons, the transport buttons, the source selector, the
// volume and position sliders, three scrolling lines and the digit displays. It owns the library
// controller, which drives every display operation; its buttons, keys and messages run the controller.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/controller/window_interfaces.h"
#include "app/kit/scroll_text.h"
#include "app/kit/skin_button.h"
#include "app/kit/skin_slider.h"
#include "app/kit/static_bitmap.h"
#include "app/windows/frame_buttons.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "platform/mfc/afxwin.h"

class CLibraryController;
class CLyricsDlg;
class CPictureDlg;

// What the player calls beside itself: the media-folder watch, the opener of web addresses and the
// tool dialogs. The program sets the real ones; tests record the calls.
struct PlayerServices {
    // Starts the watch of the media folder reporting to the player; stops it.
    std::function<void(HWND player)> startMediaWatch;
    std::function<void()> stopMediaWatch;
    // Runs `program` with the one argument `address` ("" program: the desktop's opener); 0 when it ran,
    // 2 when it could not be run.
    std::function<int(const std::string& program, const std::string& address)> openAddress;
    // Runs a tool dialog modal (the id of its button); its result.
    std::function<INT_PTR(int button, CWnd* player)> runToolDialog;
    // Opens the help file (the frame's help button).
    std::function<void(HWND player, const std::string& file)> showHelp;
    // A message box by string ids; the button pressed.
    std::function<int(HWND owner, UINT textId, UINT captionId, UINT type)> showMessage;
};
void SetPlayerServices(PlayerServices services);
PlayerServices& ThePlayerServices();
// The program's own: the desktop's opener for addresses, tool dialogs that end at once.
PlayerServices DefaultServicesOfPlayer();

class CPlayerDlg : public CDialog, public IPlayerWindow {
public:
    CPlayerDlg();
    ~CPlayerDlg() override;

    // The file to open and play at start ("" for none); set before the window is made.
    void SetCommandLineFile(const std::string& file) { commandLineFile_ = file; }
    // Makes the window (hidden until the start-up settings show it) owned by `owner`.
    BOOL CreatePlayer(CWnd* owner);
    CLibraryController& Controller() { return *controller_; }
    // The pop-ups the player owns and places.
    CLyricsDlg& LyricsPopup() { return *lyrics_; }
    CPictureDlg& PicturePopup() { return *picture_; }
    // The playlist window the player owns (its window exists only while open).
    CPlaylistDlg& PlaylistWindow() { return *playlist_; }

    // IPlayerWindow.
    HWND Handle() const override { return m_hWnd; }
    void SetScrollMode(int line, int mode) override;
    void ShowTrackNumber(int number) override;
    void SetPlayButtons(int state, int moveFocus) override;
    void ShowPlayTime(int milliseconds, int forceElapsed) override;
    void ShowPosition(int milliseconds, int endDrag) override;
    void ShowTrackTitle(const std::string& artist, const std::string& title, int scrollMode) override;
    void SetLinkActive(int active) override { linkActive_ = active; }
    void ShowRepeatMode(int mode) override;
    void ShowVolume(int volume) override;
    void EnableToolButtons(unsigned flags) override;
    void PlayCurrent() override;
    int ShowEngineMessage(const AspErrorEvent* record) override;
    void SetPositionRange(int maximum) override;
    bool IsShowingNumberAndTime() const override { return tempDisplay_ != 0; }
    bool IsPauseEnabled() const override;
    void EnablePause(bool enable) override;
    void ShowPlaylistName(const std::string& name, int scrollMode) override;
    void ShowTrackNumberAndTime(int number, int milliseconds) override;
    void SetControlStates(int enable, int state, int location, unsigned toolFlags) override;
    void SetVolumeRange(int maximum) override;
    void OnControllerReady() override;

    void ShowPlayStateGlyph(int state);
    void ShowLocation(int location);
    int ShowMessage(UINT textId, UINT captionId, UINT type);

    // Commands and start-up.
    void OnStartupSettings();
    void OnPlayOrPauseKey();
    void OnStopKey();
    void StartMediaWatch();
    void StopMediaWatch();
    BOOL PreTranslateMessage(MSG* msg) override;

    // What the window shows and holds, for tests and for the frame.
    int TimeMode() const { return timeMode_; }
    int ScrollModeOf(int line) const { return scrollModes_[line]; }
    int FinishedMask() const { return finishedMask_; }
    int SeekClick() const { return seekClick_; }
    int LastMinimizeAnswer() const { return lastMinimizeAnswer_; }
    int ScrollContinuously() const { return scrollContinuously_; }
    bool FrameActive() const { return frameActive_ != 0; }
    const CFrameButtons& FrameButtonStates() const { return frame_; }
    std::string TextOf(int displayId) const;
    CScrollText& ScrollTextOf(int id);
    CSkinSliderCtrl& PositionSlider() { return positionSlider_; }
    CSkinSliderCtrl& VolumeSlider() { return volumeSlider_; }
    int RepeatPictureIndex() const { return repeatPicture_; }
    // The location whose radio button is checked (1, 2, 4), 0 for none.
    int LocationShown() const
    {
        return sources_[0].GetCheck() ? 1 : sources_[1].GetCheck() ? 2 : sources_[2].GetCheck() ? 4 : 0;
    }
    const std::string& PendingMessageText() const { return pendingText_; }

    // The string id of a control's tip (0: none).
    static UINT TipStringOf(int controlId);
    // Where a pop-up goes: a[0] left, a[1] top; *width the player's width.
    void PlacePopup(int* a, int* width);
    // The hit code of a screen point.
    UINT HitTest(CPoint screen) const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();
    BOOL OnNcActivate(BOOL active);
    void OnActivateApp(BOOL active, DWORD thread);
    LRESULT OnNcHitTest(CPoint point);
    void OnNcLButtonDown(UINT hit, CPoint point);
    void OnNcLButtonUp(UINT hit, CPoint point);
    void OnNcMouseMove(UINT hit, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    void OnTimer(UINT_PTR id);
    HCURSOR OnQueryDragIcon() { return static_cast<HCURSOR>(icon_); }
    void OnSetFocus(CWnd*);
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    void OnMove(int x, int y);
    void OnClose();
    void OnDestroy();
    void OnSysCommand(UINT command, LPARAM lParam);
    BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    void OnVolumeReleased(NMHDR* header, LRESULT* result);
    void OnPositionReleased(NMHDR* header, LRESULT* result);
    LRESULT OnToolDialogClosed(WPARAM code, LPARAM);
    LRESULT OnTrayNotify(WPARAM icon, LPARAM mouse);
    LRESULT OnNcRButtonUpMessage(WPARAM hit, LPARAM screen);
    LRESULT OnMediaFolderChanged(WPARAM, LPARAM);
    LRESULT OnShowPlayerMessage(WPARAM, LPARAM);
    LRESULT OnSetBusy(WPARAM busy, LPARAM);
    LRESULT OnOpenCommandLine(WPARAM waiting, LPARAM);
    LRESULT OnGetPlayerRect(WPARAM a, LPARAM w);
    LRESULT OnKeyCommand(WPARAM key, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void LayOutControls();
    void RestoreWindowPosition();
    void CheckWaveAudio();
    void CreateTips();
    void DrawFrame();
    void KillScrollTimer(int line);
    void SetDisplayText(int id, const char* text);
    bool PointInControl(int id, CPoint screen) const;

    // Actions.
    void OnPlayButton();
    void OnStopButton();
    void OnPauseButton();
    void OnSource(int id);
    void OnCdSource();
    void OnPcSource();
    void OnCardSource();
    void RefuseCardAction(UINT textId);
    void OnCheckOutButton();
    void OnToolButton(int id);
    void RunToolDialog(int id, int closedCode);
    void OnSettingsDialog();
    void BusyOn();
    void BusyOff();
    void ReloadMediaFolder();
    void DestroyPopups();
    // Ends the count-and-length display early or at its time, showing the current entry and position.
    void EndTemporaryDisplay();
    void OnWebButton();
    void OpenTrackLink();
    void OpenAddress(const std::string& address);
    void OnTrayMinimize();
    void OnListButton();
    void RefreshPlaylistPanes();
    bool PlaylistWindowOpen() const { return playlist_ != nullptr && playlist_->m_hWnd != nullptr; }
    void ShowTrayMenu();
    void OnFrameButtonReleased(UINT hit);
    void RefreshPlayer(int part);
    void ScrollLineTexts(int line, CScrollText** texts, int* bits, int& count);

    // Attaches each pop-up to the controller's events as the settings' check boxes say.
    void AttachPopups(int bits);
    void HidePopups();

    std::unique_ptr<CPictureDlg> picture_;
    std::unique_ptr<CLyricsDlg> lyrics_;
    std::unique_ptr<CPlaylistDlg> playlist_;
    std::unique_ptr<CLibraryController> controller_;
    int frameActive_ = 1;
    CFrameButtons frame_;
    int timeMode_ = 0;
    int lastMinimizeAnswer_ = 0;
    int tempDisplay_ = 0;
    int seekClick_ = 0;
    int lastPosition_ = 0;
    int linkActive_ = 0;
    int scrollModes_[2] = {0, 0};
    int scrollContinuously_ = 0;
    int finishedMask_ = 0;
    int repeatPicture_ = 0;
    // A media-folder change that came while busy, handled at busy off.
    int folderChangeHeld_ = 0;
    // The close recorded whether the playlist window was open.
    int listStateSaved_ = 0;
    std::string commandLineFile_;
    std::string pendingText_;
    std::string pendingCaption_;
    UINT pendingType_ = 0;

    HICON icon_ = nullptr;
    CBrush background_;
    CFont font_;
    HCURSOR handCursor_ = nullptr;
    CToolTipCtrl tips_;
    CBitmap base_, bar_, barInactive_;
    CBitmap labels_[4];
    CBitmap repeatPictures_[4];

    CFocusRadioButton sources_[3];
    CSkinButton buttons_[15];
    CSkinSliderCtrl volumeSlider_;
    CSkinSliderCtrl positionSlider_;
    CScrollText playlistText_, titleText_, artistText_;
    CStaticBitmap numberDisplay_, timeDisplay_, signDisplay_, stateDisplay_;
    CWnd labelStatics_[4];
    CWnd repeatStatic_;
};

// The player window as the program makes it: the start file set, the window made, owned by the tray.
std::unique_ptr<CWnd> CreatePlayerWindow(CWnd* tray, const std::string& startFile);
// The profile's start-up choices applied to a player window made so.
void ApplyPlayerStartUpSettings(CWnd& player);
