// The common base of the dialogs that move tracks between a source list and a destination list one
// item after another through the library controller while a progress window runs: the progress window
// they own during a run, the row being transferred, the reading capture of a new playlist's name, and
// helpers for space, checked rows, default playlist names, row states, message boxes and edited names.
// Space is counted in 64 bits throughout: cards and disks of 2 GiB and more are common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/kit/limit_edit.h"
#include "app/windows/skinned_dialog.h"
#include "event_manager_events.h"

class CLibraryController;
class CTrackItem;
class CTransferProgressDlg;

class CTransferDlg : public CSkinnedDialog {
public:
    // Which dialog derives: the modes the helpers and the progress window follow.
    enum Mode { kRecordMode = 0, kCheckOutMode = 1, kConvertMode = 2 };
    // Row transfer states.
    enum RowState { kRowWaiting = 0, kRowTransferring = 1, kRowDone = 2 };

    CTransferDlg(UINT templateId, CWnd* parent, const SkinnedFrameRow& frame);
    ~CTransferDlg() override;

    void SetController(CLibraryController* controller) { controller_ = controller; }
    CLibraryController* Controller() const { return controller_; }

    // An engine status of the running transfer: 10 is dropped; 21 and 140 pass as 0 (they end a run
    // that succeeded); every other code as it is. Posted to this dialog as UM_TRANSFER_STATUS.
    void OnOperationStatus(const AspErrorEvent* record);
    static int MapOperationStatus(int code);

    // Free and used space of the file system that holds `folder` (the media folder, which may be a host
    // folder on a disk of its own), in units of 1000 bytes; FALSE (both 0, message 58844) when it cannot
    // be read.
    BOOL GetDiskSpace(const char* folder, uint64_t* free, uint64_t* used);
    // Appends a copy of every checked source row to the destination, in state 0; 1.
    int CollectCheckedItems(CListCtrl* source, CListCtrl* destination);
    static void CheckAllRows(CListCtrl* list, BOOL check);
    // Puts the first free default playlist name into the combo's text and its reading into `reading`.
    void MakeDefaultPlaylistName(CComboBox* combo, CWnd* reading);
    static int CountDoneRows(CListCtrl* list);
    // The lengths of the rows' items from `from` on, up to the first row without an item.
    static int64_t SumItemSizes(CListCtrl* list, int from);
    int MessageBoxById(UINT textId, UINT captionId, UINT type);
    int MessageBoxText(const CString& text, const CString& caption, UINT type);
    // Whether the profile's media folder names an existing entry.
    static BOOL MediaFolderExists();
    // The item of a row of a list of track items; null outside the list.
    static CTrackItem* TrackAt(const CListCtrl& list, int row);

    int Mode() const { return mode_; }
    int CurrentRow() const { return currentRow_; }
    int FirstNewRow() const { return firstNewRow_; }
    int DestinationSelection() const { return destinationSelection_; }
    CTransferProgressDlg* Progress() const { return progress_; }

protected:
    // UM_VALIDATE_NEW_NAME: 1 keeps the edited name, 0 refuses it after a message.
    LRESULT OnValidateName(WPARAM item, LPARAM isTitle);
    // Ends and deletes the progress window of the run; no-op between runs. Inside one of the window's own
    // handlers it is only hidden and deleted later, and tells this dialog nothing more.
    void DestroyProgress();
    // The controller forgets the progress window, which then goes.
    void ReleaseProgress();
    void EnableControl(int id, bool enable);
    // Space released on the select-all or clear-all button enables the other one and moves the focus on.
    void OnSelectButtonSpace(const MSG* msg, const CWnd& selectAll, const CWnd& clearAll, int selectAllId,
                             int clearAllId);
    // The row the progress window has reached moves on a state (waiting, transferring, done) and is redrawn.
    void StepReachedRow(CListCtrl& list);

    // A check of the typed names: when `failed`, message `message` is shown and `field` takes the focus.
    struct NameCheck {
        bool failed;
        UINT message;
        CWnd* field;
    };
    // False after the message of the first failed check.
    bool PassNameChecks(const NameCheck* checks, size_t count, UINT captionId);
    // The destination playlist's name and its reading: present, short enough, a reading in single-byte
    // text and a name that can be a file's.
    bool CheckPlaylistName(CWnd& nameField, CWnd& readingField, UINT captionId);
    DECLARE_MESSAGE_MAP()

protected:
    CTransferProgressDlg* progress_ = nullptr;
    int mode_ = kRecordMode;
    uint64_t destinationFree_ = 0;
    uint64_t destinationUsed_ = 0;
    int firstNewRow_ = 0;
    int currentRow_ = 0;
    int destinationSelection_ = -1;
    CLimitEdit readingCapture_;
    CLibraryController* controller_ = nullptr;

private:
    // Progress windows let go inside one of their own handlers, deleted once out of them.
    std::vector<std::unique_ptr<CTransferProgressDlg>> retiredProgress_;
};

namespace transfer {
constexpr int kMaxTitleChars = 30;
constexpr int kMaxReadingChars = 60;
// The default playlist name numbered `number` ("プレイリスト" and full-width digits) and its reading.
CString DefaultPlaylistName(int number);
CString DefaultPlaylistReading(int number);
}  // namespace transfer
