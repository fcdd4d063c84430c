/*
 * Does the work shared by the dialogs that transfer checked rows one after another.
 * CollectCheckedItems copies the checked source rows to the end of the destination, StepReachedRow
 * moves their states on as the progress window counts, and OnOperationStatus passes engine results
 * on as posted messages. The progress window belongs to this dialog during a run, and
 * DestroyProgress either deletes it or sets it aside while one of its own handlers is still
 * running. mode_ decides how a row's item data is read, so it must match the lists in use.
 */
#include "app/transfer/transfer_dialog.h"

#include <cstdio>
#include <memory>

#include "app/controller/library_controller.h"
#include "app/kit/color_track_list.h"
#include "app/kit/convert_lists.h"
#include "app/model/track_item.h"
#include "app/shell/name_code.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "platform/debug/debug.h"
#include "platform/files/files.h"
#include "platform/registry/profile.h"

BEGIN_MESSAGE_MAP(CTransferDlg, CSkinnedDialog)
ON_MESSAGE(UM_VALIDATE_NEW_NAME, OnValidateName)
END_MESSAGE_MAP()

namespace {
constexpr UINT kNoSpaceInfoText = 58844;
constexpr UINT kNoSpaceInfoCaption = 58002;
constexpr UINT kNameTooLongText = 58823;
constexpr UINT kReadingNotSingleByteText = 50023;
constexpr UINT kReadingTooLongText = 58824;
constexpr UINT kNameNotFileText = 50026;
constexpr UINT kNameCheckCaption = 58001;
}  // namespace

CString transfer::DefaultPlaylistName(int number)
{
    return CString("\x83\x76\x83\x8C\x83\x43\x83\x8A\x83\x58\x83\x67") + ToFullWidthNumber(number).c_str();
}

CString transfer::DefaultPlaylistReading(int number)
{
    CString reading;
    reading.Format("PLAYLIST%d", number);
    return reading;
}

CTransferDlg::CTransferDlg(UINT templateId, CWnd* parent, const SkinnedFrameRow& frame)
    : CSkinnedDialog(templateId, parent, frame)
{
}

CTransferDlg::~CTransferDlg()
{
    DestroyProgress();
    retiredProgress_.clear();
}

void CTransferDlg::DestroyProgress()
{
    // Windows set aside by earlier calls are freed here once they are out of their handlers, even
    // when no run is active.
    std::erase_if(retiredProgress_, [](const auto& retired) { return !retired->InOwnerCall(); });
    if (progress_ == nullptr)
        return;
    // The pointer moves into a local owner and progress_ is cleared first, so code that runs while
    // the window is torn down finds no run in progress.
    std::unique_ptr<CTransferProgressDlg> progress(progress_);
    progress_ = nullptr;
    if (progress->InOwnerCall()) {
        // The run ends inside the window's own handler (a later row that cannot start, or a cancel or an
        // engine status heard in a box it shows), which goes on after this returns: freed now, it would run
        // on freed memory.
        progress->LeaveOwner();
        if (progress->m_hWnd)
            progress->ShowWindow(SW_HIDE);
        retiredProgress_.push_back(std::move(progress));
        return;
    }
    if (progress->m_hWnd)
        progress->DestroyWindow();
}

void CTransferDlg::ReleaseProgress()
{
    // The controller has to drop its pointer before the window goes, or it would keep one to a
    // deleted object.
    if (controller_)
        controller_->SetProgressDialog(nullptr);
    DestroyProgress();
}

void CTransferDlg::EnableControl(int id, bool enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable ? TRUE : FALSE);
}

void CTransferDlg::OnSelectButtonSpace(const MSG* msg, const CWnd& selectAll, const CWnd& clearAll,
                                       int selectAllId, int clearAllId)
{
    // A focused button is clicked when the space bar is released, so the key-up is the moment to
    // act.
    if (msg->message != WM_KEYUP || msg->wParam != VK_SPACE)
        return;
    const HWND focus = ::GetFocus();
    if (focus == selectAll.m_hWnd) {
        // The other button is enabled before the focus moves, because moving on passes over
        // disabled controls.
        EnableControl(clearAllId, true);
        NextDlgCtrl();
    } else if (focus == clearAll.m_hWnd) {
        EnableControl(selectAllId, true);
        NextDlgCtrl();
    }
}

CTrackItem* CTransferDlg::TrackAt(const CListCtrl& list, int row)
{
    return row >= 0 && row < list.GetItemCount() ? reinterpret_cast<CTrackItem*>(list.GetItemData(row)) : nullptr;
}

void CTransferDlg::StepReachedRow(CListCtrl& list)
{
    if (progress_ == nullptr)
        return;
    // The run's rows start at firstNewRow_: with 5 rows there before and 2 items done, the row
    // reached is 7.
    const int row = firstNewRow_ + progress_->m_doneCount;
    CTrackItem* item = TrackAt(list, row);
    if (item == nullptr)
        return;
    // One call makes one step, so a row needs two calls to go from waiting to done; a done row
    // stays as it is.
    if (item->GetRowState() == kRowWaiting)
        item->SetRowState(kRowTransferring);
    else if (item->GetRowState() == kRowTransferring)
        item->SetRowState(kRowDone);
    CRect bounds;
    if (list.GetItemRect(row, &bounds, LVIR_BOUNDS))
        list.InvalidateRect(&bounds, FALSE);
}

bool CTransferDlg::PassNameChecks(const NameCheck* checks, size_t count, UINT captionId)
{
    for (size_t i = 0; i < count; ++i) {
        if (!checks[i].failed)
            continue;
        // Only the first failure is reported, and the focus goes to its field so that the user can
        // correct it at once.
        MessageBoxById(checks[i].message, captionId, MB_OK);
        checks[i].field->SetFocus();
        return false;
    }
    return true;
}

bool CTransferDlg::CheckPlaylistName(CWnd& nameField, CWnd& readingField, UINT captionId)
{
    CString name, reading;
    nameField.GetWindowText(name);
    readingField.GetWindowText(reading);
    // All conditions are worked out here, but the order of the entries decides which message
    // appears. An empty name comes before anything about the reading, and the file name rule comes
    // last. The limits themselves are allowed: a name of 30 passes and one of 31 fails.
    const NameCheck checks[] = {
        {name.IsEmpty(), kNameTooLongText, &nameField},
        {!IsSingleByteText(reading), kReadingNotSingleByteText, &readingField},
        {GetMbcsLength(name) > transfer::kMaxTitleChars, kNameTooLongText, &nameField},
        {GetMbcsLength(reading) > transfer::kMaxReadingChars, kReadingTooLongText, &readingField},
        {!IsValidFileName(name), kNameNotFileText, &nameField},
    };
    return PassNameChecks(checks, sizeof checks / sizeof checks[0], captionId);
}

int CTransferDlg::MapOperationStatus(int code)
{
    return code == 21 || code == 140 ? 0 : code;
}

void CTransferDlg::OnOperationStatus(const AspErrorEvent* record)
{
    if (record == nullptr || record->code == 10)
        return;
    // The engine's own code stays in the debugger output where the dialog is told 0.
    char line[64];
    std::snprintf(line, sizeof line, "CTransferDlg OnOperationStatus (%d,%d) \n", record->code, record->detail);
    OutputDebugStringA(line);
    // Posted and not sent, so the engine's call returns before the dialog acts on the status,
    // which may end the run.
    PostMessage(UM_TRANSFER_STATUS, static_cast<WPARAM>(MapOperationStatus(record->code)), 0);
}

BOOL CTransferDlg::GetDiskSpace(const char* folder, uint64_t* free, uint64_t* used)
{
    *free = 0;
    *used = 0;
    ULARGE_INTEGER available{}, total{}, totalFree{};
    // Both results are already 0 at this point, so a caller that goes on after FALSE sees no space
    // at all.
    if (!GetDiskFreeSpaceExA(folder, &available, &total, &totalFree)) {
        MessageBoxById(kNoSpaceInfoText, kNoSpaceInfoCaption, MB_OK);
        return FALSE;
    }
    *free = available.QuadPart / 1000;
    // Both figures are cut to units of 1000 before they are subtracted: 2,000,000,000 bytes count
    // as 2,000,000. The comparison that follows keeps the unsigned difference from wrapping to a
    // huge value.
    const uint64_t all = total.QuadPart / 1000;
    *used = all > *free ? all - *free : 0;
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return TRUE;
}

int CTransferDlg::CollectCheckedItems(CListCtrl* source, CListCtrl* destination)
{
    if (source == nullptr || destination == nullptr)
        return 1;
    // The copies go after the rows already there, in the order of the source.
    int n = destination->GetItemCount();
    const int rows = source->GetItemCount();
    for (int row = 0; row < rows; ++row) {
        if (!source->GetCheck(row))
            continue;
        const DWORD_PTR data = source->GetItemData(row);
        // In convert mode the item data is a ConvertFileInfo, otherwise a CTrackItem. The cast
        // checks the destination's class, but nothing checks the type behind the source's pointer,
        // so mode_ must be right.
        if (mode_ == kConvertMode) {
            auto* list = dynamic_cast<CConvertDestList*>(destination);
            if (list && data)
                list->AddFileRow(n, reinterpret_cast<const ConvertFileInfo*>(data));
        } else if (auto* list = dynamic_cast<CColorTrackList*>(destination); list && data) {
            // The destination gets its own item, so the states set during the run do not touch the
            // source row's item.
            list->InsertTrackRow(n, new CTrackItem(*reinterpret_cast<const CTrackItem*>(data)), kRowWaiting);
        }
        ++n;
    }
    return 1;
}

void CTransferDlg::CheckAllRows(CListCtrl* list, BOOL check)
{
    const int rows = list->GetItemCount();
    for (int row = 0; row < rows; ++row)
        list->SetCheck(row, check);
}

void CTransferDlg::MakeDefaultPlaylistName(CComboBox* combo, CWnd* reading)
{
    // Tries 1, 2, 3 and so on without an upper limit. With the names for 1 and 2 in the combo, 3
    // is offered if its file name is free too, and the reading gets the same number.
    for (int number = 1;; ++number) {
        const CString name = transfer::DefaultPlaylistName(number);
        if (combo->FindStringExact(-1, name) >= 0)
            continue;
        // Card playlists are no files; the library's are, and a file of the name takes it.
        if (mode_ != kCheckOutMode && !IsPlaylistFileFree(name))
            continue;
        combo->SetWindowText(name);
        if (reading != nullptr)
            reading->SetWindowText(transfer::DefaultPlaylistReading(number));
        return;
    }
}

int CTransferDlg::CountDoneRows(CListCtrl* list)
{
    int done = 0;
    const int rows = list->GetItemCount();
    for (int row = 0; row < rows; ++row) {
        // A row without an item is passed over here, whereas SumItemSizes stops at one.
        const auto* item = reinterpret_cast<const CTrackItem*>(list->GetItemData(row));
        if (item && item->GetRowState() == kRowDone)
            ++done;
    }
    return done;
}

int64_t CTransferDlg::SumItemSizes(CListCtrl* list, int from)
{
    if (list == nullptr)
        return 0;
    int64_t sum = 0;
    const int rows = list->GetItemCount();
    for (int row = from; row < rows; ++row) {
        const auto* item = reinterpret_cast<const CTrackItem*>(list->GetItemData(row));
        if (item == nullptr)
            break;
        sum += item->GetLength();
    }
    return sum;
}

int CTransferDlg::MessageBoxById(UINT textId, UINT captionId, UINT type)
{
    return ShowMessageById(m_hWnd, textId, captionId, type);
}

int CTransferDlg::MessageBoxText(const CString& text, const CString& caption, UINT type)
{
    return ::MessageBoxA(m_hWnd, text, caption, type);
}

// Checks an edited title or reading, told apart by isTitle. A title only has to fit its limit of
// 30; a reading may have 60 but must also be single-byte text. A missing item is refused without a
// message.
LRESULT CTransferDlg::OnValidateName(WPARAM itemWord, LPARAM isTitle)
{
    const auto* item = reinterpret_cast<const CTrackItem*>(itemWord);
    if (item == nullptr)
        return 0;
    const std::string name = item->GetEditedName();
    const int length = GetMbcsLength(name.c_str());
    if (length > (isTitle ? transfer::kMaxTitleChars : transfer::kMaxReadingChars)) {
        ShowMessageById(m_hWnd, kNameTooLongText, kNameCheckCaption, MB_OK);
        return 0;
    }
    if (isTitle)
        return 1;
    CString decoded;
    // The length above is measured on the name as edited, while the single-byte test needs its
    // decoded form.
    DecodeWideName(decoded, CString(name.c_str()));
    if (!IsSingleByteText(decoded)) {
        ShowMessageById(m_hWnd, kReadingNotSingleByteText, kNameCheckCaption, MB_OK);
        return 0;
    }
    return 1;
}

BOOL CTransferDlg::MediaFolderExists()
{
    const std::string folder = platform::profile::GetProfileString("Settings", "MediaPath", "");
    WIN32_FIND_DATAA found{};
    // The search serves only to see whether the path exists. FindFirstFileA does not accept a
    // trailing backslash, so the path must be stored without one.
    HANDLE search = FindFirstFileA(folder.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    // A search that succeeded holds a handle, which must be closed even though its result is not
    // used.
    FindClose(search);
    return TRUE;
}
