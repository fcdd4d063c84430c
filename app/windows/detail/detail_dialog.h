// The track detail dialog (template 660): a track's title, artist and their readings, its format, the
// folder and time of its file, its label texts and web link. In edit mode the title, the artist and the
// readings are changed and the controller writes them into every playlist holding the track. The
// playlist window runs it modal; IDOK means the edited texts were handed to the controller.
#pragma once

#include <functional>
#include <string>

#include "app/kit/limit_edit.h"
#include "app/kit/skin_button.h"
#include "app/model/track_item.h"
#include "app/windows/skinned_dialog.h"
#include "platform/mfc/afxwin.h"

class CLibraryController;

class CDetailDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 660;
    enum Control {
        kLink = 1057,
        kArtist = 1096,
        kTitle = 1100,
        kTime = 1101,
        kCodec = 1102,
        kFolder = 1103,
        kArtistReading = 1104,
        kEdit = 1109,
        kTitleReading = 1156,
        kEmpty = 1157,
        kBitRate = 1158,
        kChannels = 1159,
        kSamplingRate = 1160,
        kRecordCompany = 1161,
        kLabelName = 1162,
        kCopyright = 1163,
    };
    static constexpr int kMaxNameCharacters = 30;
    static constexpr int kMaxReadingCharacters = 60;

    CDetailDlg(CWnd* parent, ITitle* playlist, ITrack* track);
    ~CDetailDlg() override;

    // Set by the opener before the dialog runs.
    CLibraryController* m_controller = nullptr;
    int m_viewOnly = 0;

    // 1: viewing with the edit button offered; 0: editing. Before the window exists only stored.
    void SetReadOnly(int readOnly);
    int Editing() const { return editing_; }
    const std::string& Link() const { return link_; }

    // Opens a link: `program` empty for the desktop's opener; answers ShellExecute's code (2: not found).
    // Tests record the calls.
    using LinkOpener = std::function<int(const std::string& program, const std::string& link)>;
    static LinkOpener& Opener();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnFrameClose() override { PostMessage(WM_CLOSE, 0, 0); }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClose() { EndDialog(IDCANCEL); }
    void OnDestroy();
    void OnEditButton();
    void OnLink();
    BOOL OnSetCursor(CWnd* window, UINT hit, UINT message);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void ReadTrack();
    void Refuse(UINT text, CEdit& edit);

    CTrackItem item_;
    int editable_ = 1;
    int editing_ = 0;
    std::string link_;
    HCURSOR hand_ = nullptr;
    CString title_, titleReading_, artist_, artistReading_, time_, codec_, folder_, channels_, samplingRate_,
        bitRate_, empty_, recordCompany_, labelName_, copyright_;
    CLimitEdit titleEdit_, artistEdit_;
    CEdit titleReadingEdit_, artistReadingEdit_;
    CSkinButton editButton_, okButton_, cancelButton_;
    CToolTipCtrl toolTip_;
};

// Runs the dialog modal over `owner` for the controller's current playlist and the track: `viewOnly`
// forbids editing, `startEditing` opens it in edit mode.
int RunTrackDetail(CWnd* owner, CLibraryController* controller, ITrack* track, bool viewOnly, bool startEditing);
