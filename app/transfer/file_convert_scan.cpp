// The left half of the file conversion dialog: the folder, its scan into the file list, the rows' names
// and records, the MP3 mode switches, the notices for files left out, and the button states that follow
// the rows and their check boxes.
#include "app/cd/import_check/blank_text.h"
#include "app/cd/import_check/id3_reader.h"
#include "app/cd/import_check/import_messages.h"
#include "app/cd/import_check/mp3_check.h"
#include "app/cd/import_check/wave_check.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/convert_names.h"
#include "app/transfer/file_convert_dialog.h"
#include "app/transfer/import_notice_dialog.h"
#include "platform/files/files.h"

namespace {

// Bit 3 of the settings' check boxes: MP3 texts come from their tags.
constexpr int kTagOptionBit = 8;
// Just the tag bit is set here, so where this fallback is used 8 & 8 is 8 and TagOptionOn answers
// true.
constexpr int kScanDefaultCheckBoxes = 8;
constexpr char kMp3Type[] = "MP3";
constexpr char kWaveType[] = "WAV";
constexpr char kWaveArtist[] = "NO INFO.";
// The dot and three letters of ".mp3" or ".wav", which RowNameOf cuts from the end of a found
// name.
constexpr size_t kScanExtensionLength = 4;

// The files of a pattern in the order the file system lists them; folders are skipped.
template <class Visit>
void ForEachFoundFile(const std::string& pattern, Visit visit)
{
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    // FindFirstFileA fails this way for a folder without a match too, so nothing is visited and
    // there is no handle to close.
    if (find == INVALID_HANDLE_VALUE)
        return;
    // The first entry is already in found when the loop starts, hence the test at the end.
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            visit(found);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

bool TagOptionOn()
{
    return (settings::ReadInt(settings::kCheckBoxes, kScanDefaultCheckBoxes) & kTagOptionBit) != 0;
}

}  // namespace

// The separator is added only where the folder does not end in one: "C:\Music" gives
// "C:\Music\*.mp3", and the root "C:\" gives "C:\*.mp3" without a doubled backslash.
std::string CFileConvertDlg::FilePattern(const char* extension) const
{
    std::string pattern = folder_.Std();
    if (pattern.empty() || pattern.back() != '\\')
        pattern += '\\';
    return pattern + "*." + extension;
}

std::string CFileConvertDlg::FilePath(const char* name) const
{
    std::string path = folder_.Std();
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + name;
}

// Cuts the folder and the extension from the path. A name that fits the limit is returned without
// a look at the rows; a shortened one is altered until no row of the list shows it.
std::string CFileConvertDlg::RowNameOf(const std::string& path)
{
    // The path is the folder, a separator and the found name.
    std::string name = path.substr(std::min(path.size(), FilePath("").size()));
    // "song.mp3" has 8 characters and keeps 4, "song". A name of 4 characters or fewer becomes
    // empty, as the size is unsigned and must not go below zero.
    name.resize(name.size() > kScanExtensionLength ? name.size() - kScanExtensionLength : 0);
    bool shortened = false;
    name = convert_names::LimitRowName(name, &shortened);
    if (!shortened)
        return name;
    // A candidate is taken when a row already shows it, so each file's row has to be inserted
    // before the next file's name is made.
    return convert_names::MakeUniqueRowName(name, [this](const std::string& candidate) {
        const int rows = fileList_.GetItemCount();
        for (int row = 0; row < rows; ++row)
            if (fileList_.GetItemText(row, CConvertSourceList::kNameColumn).Std() == candidate)
                return true;
        return false;
    });
}

void CFileConvertDlg::ShowNotice(const std::string& path, int code)
{
    if (noticesSuppressed_)
        return;
    CImportNoticeDlg notice(this, path, code);
    notice.DoModal();
}

// Fills info and returns 1 for a file to list, 0 for one to leave out and 2 for one whose MPEG
// version the check refused. The callers treat 2 differently: ScanFolder leaves such a file out
// only in MPEG-1 mode, and OnMpeg1Only uses it to pick the rows to remove.
int CFileConvertDlg::BuildMp3Row(const std::string& path, ConvertFileInfo& info)
{
    info = ConvertFileInfo{};
    info.path = path;
    info.name = RowNameOf(path);
    info.typeText = kMp3Type;
    info.kind = mp3Kind_;
    if (TagOptionOn()) {
        // A file whose tags ReadTags reports as failed gets no row, and no notice either.
        if (!cd_import::ReadTags(path.c_str(), &info))
            return 0;
        // A row needs a title, so a blank one falls back to the row name, while a blank artist
        // just becomes empty.
        if (cd_import::IsBlankText(info.title))
            info.title = info.name;
        if (cd_import::IsBlankText(info.artist))
            info.artist.clear();
    } else {
        info.title = info.name;
        info.artist.clear();
    }
    int code = 0;
    const int checked = CheckMp3File(path, &code, &info);
    if (checked == cd_import::kRejected) {
        // A rejected file is announced only in the mode for both MPEG versions; in MPEG-1 mode it
        // is left out silently.
        if (mp3Kind_ == kMp3Mpeg1And2)
            ShowNotice(path, code);
        return 0;
    }
    if (checked == cd_import::kMpegVersionRefused) {
        ShowNotice(path, code);
        return 2;
    }
    return 1;
}

int CFileConvertDlg::BuildWaveRow(const std::string& path, ConvertFileInfo& info)
{
    info = ConvertFileInfo{};
    info.path = path;
    info.name = RowNameOf(path);
    info.title = info.name;
    info.artist = kWaveArtist;
    info.typeText = kWaveType;
    info.kind = kWave;
    int code = 0;
    if (CheckWaveFile(path, &code, &info) != cd_import::kAccepted) {
        ShowNotice(path, code);
        return 0;
    }
    return 1;
}

void CFileConvertDlg::InsertFileRow(int row, ConvertFileInfo& info, DWORD sizeLow, DWORD sizeHigh)
{
    // Whole units of 1024 bytes, rounded down: 3,500,000 bytes give 3417, and a file under 1024
    // bytes gives 0. The high word is widened first, because shifting a 32-bit value by 32 is
    // undefined.
    info.sizeKb = static_cast<int>(((uint64_t{sizeHigh} << 32) | sizeLow) >> 10);
    const int at = fileList_.InsertItem(row, "");
    if (at < 0)
        return;
    CString number;
    number.Format("%d", at + 1);
    fileList_.SetItemText(at, 1, number);
    fileList_.SetItemText(at, CConvertSourceList::kNameColumn, info.name.c_str());
    fileList_.SetItemText(at, 3, info.typeText.c_str());
    CString size;
    size.Format("%d", info.sizeKb);
    fileList_.SetItemText(at, 4, size);
    fileList_.SetRowInfo(at, &info);
}

// Lists the MP3 files first and the WAV files after them, with one row counter running through
// both passes. Clearing noticesSuppressed_ makes the notices speak again for each new scan.
void CFileConvertDlg::ScanFolder()
{
    fileList_.DeleteAllItems();
    noticesSuppressed_ = 0;
    int row = 0;
    ForEachFoundFile(FilePattern("mp3"), [&](const WIN32_FIND_DATAA& found) {
        ConvertFileInfo info;
        const int built = BuildMp3Row(FilePath(found.cFileName), info);
        // In the mode for both versions a file with result 2 still gets its row.
        if (built == 0 || (built == 2 && mp3Kind_ == kMp3Mpeg1Only))
            return;
        InsertFileRow(row++, info, found.nFileSizeLow, found.nFileSizeHigh);
    });
    ForEachFoundFile(FilePattern("wav"), [&](const WIN32_FIND_DATAA& found) {
        ConvertFileInfo info;
        if (BuildWaveRow(FilePath(found.cFileName), info) == 0)
            return;
        InsertFileRow(row++, info, found.nFileSizeLow, found.nFileSizeHigh);
    });
}

const ConvertFileInfo* CFileConvertDlg::RowInfo(int row) const
{
    if (row < 0 || row >= fileList_.GetItemCount())
        return nullptr;
    return reinterpret_cast<const ConvertFileInfo*>(fileList_.GetItemData(row));
}

// Compares whole paths exactly, which works because the records and the callers here both build
// them with FilePath from the same folder. Returns -1 when no row has the path.
int CFileConvertDlg::FindFileRow(const std::string& path) const
{
    const int rows = fileList_.GetItemCount();
    for (int row = 0; row < rows; ++row)
        if (const ConvertFileInfo* info = RowInfo(row); info && info->path == path)
            return row;
    return -1;
}

void CFileConvertDlg::RenumberFileRows()
{
    const int rows = fileList_.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        CString number;
        number.Format("%d", row + 1);
        fileList_.SetItemText(row, 1, number);
    }
}

// Rows are found by their file's path: a shortened name is numbered anew when its file is built again,
// so the name would not find the row that is already there.
void CFileConvertDlg::OnMpeg1And2()
{
    // The buttons must be set before the files are checked, as CheckMp3File reads the button and
    // not mp3Kind_.
    mpeg1And2_.SetCheck(BST_CHECKED);
    mpeg1Only_.SetCheck(BST_UNCHECKED);
    if (mp3Kind_ == kMp3Mpeg1And2)
        return;
    // The mode has to change before the pass, since BuildMp3Row copies it into each record and
    // decides by it about a notice.
    mp3Kind_ = kMp3Mpeg1And2;
    noticesSuppressed_ = 1;
    // Follows the file order to find each new file's place. With a and c listed and b missing, a
    // moves row to 1, b goes in at 1, and c, now at 2, moves it to 3.
    int row = 0;
    ForEachFoundFile(FilePattern("mp3"), [&](const WIN32_FIND_DATAA& found) {
        const std::string path = FilePath(found.cFileName);
        if (FindFileRow(path) >= 0) {
            ++row;
            return;
        }
        ConvertFileInfo info;
        if (BuildMp3Row(path, info) == 0)
            return;
        InsertFileRow(row++, info, found.nFileSizeLow, found.nFileSizeHigh);
    });
    UpdateButtons(playlistList_.GetItemCount() + fileList_.GetItemCount());
    // Rows below an inserted one still show their old numbers: after b goes in between a and c,
    // both b and c read 2.
    RenumberFileRows();
}

void CFileConvertDlg::OnMpeg1Only()
{
    mpeg1Only_.SetCheck(BST_CHECKED);
    mpeg1And2_.SetCheck(BST_UNCHECKED);
    if (mp3Kind_ == kMp3Mpeg1Only)
        return;
    mp3Kind_ = kMp3Mpeg1Only;
    noticesSuppressed_ = 0;
    ForEachFoundFile(FilePattern("mp3"), [&](const WIN32_FIND_DATAA& found) {
        const std::string path = FilePath(found.cFileName);
        ConvertFileInfo info;
        // Each MP3 file is built again under the new mode, and only those refused for their MPEG
        // version lose their row.
        if (BuildMp3Row(path, info) != 2)
            return;
        const int row = FindFileRow(path);
        if (row < 0)
            return;
        // The check state must be read before the row is deleted, because afterwards the index
        // belongs to the next row. A checked row takes its count with it.
        if (fileList_.GetCheck(row) && checkedCount_ > 0)
            --checkedCount_;
        fileList_.DeleteItem(row);
    });
    UpdateButtons(playlistList_.GetItemCount() + fileList_.GetItemCount());
    RenumberFileRows();
}

void CFileConvertDlg::OnBrowse()
{
    char chosen[MAX_PATH] = {};
    // A cancelled choice or an empty path leaves the folder, the rows and the count as they were.
    if (BrowseForFolder(m_hWnd, folder_, nullptr, chosen, sizeof chosen) != 1 || chosen[0] == '\0')
        return;
    checkedCount_ = 0;
    folder_ = chosen;
    fileList_.DeleteAllItems();
    ScanFolder();
    ShowFolder();
    InitButtons();
}

// Keeps checkedCount_ in step with one row's box. GetCheck must already give the new state when
// the message arrives.
LRESULT CFileConvertDlg::OnRowChecked(WPARAM rowWord, LPARAM)
{
    const int row = static_cast<int>(rowWord);
    if (fileList_.GetCheck(row))
        ++checkedCount_;
    else if (checkedCount_ > 0)
        --checkedCount_;
    UpdateButtons(playlistList_.GetItemCount() + fileList_.GetItemCount());
    return 0;
}

LRESULT CFileConvertDlg::OnNoticeDontShow(WPARAM dontShow, LPARAM)
{
    noticesSuppressed_ = static_cast<int>(dontShow);
    return 0;
}

void CFileConvertDlg::OnSelectAll()
{
    CheckAllRows(&fileList_, TRUE);
    // Set outright and not counted up, so it is right whatever the count was before or became
    // while the boxes changed.
    checkedCount_ = fileList_.GetItemCount();
    EnableControl(kSelectAll, false);
    EnableControl(kClearAll, true);
    EnableControl(kExecute, true);
    // Select-all has just been disabled and may have had the focus; a disabled control would leave
    // the keyboard without a target.
    clearAll_.SetFocus();
}

void CFileConvertDlg::OnClearAll()
{
    ClearAll();
}

void CFileConvertDlg::ClearAll()
{
    CheckAllRows(&fileList_, FALSE);
    checkedCount_ = 0;
    InitButtons();
    playlistCombo_.SetFocus();
}

void CFileConvertDlg::InitButtons()
{
    const int total = playlistList_.GetItemCount() + fileList_.GetItemCount();
    EnableControl(kSelectAll, total >= 1 && total <= kMaxRows);
    EnableControl(kClearAll, false);
    EnableControl(kExecute, false);
}

void CFileConvertDlg::UpdateButtons(int total)
{
    if (total == 0)
        return;
    if (total <= kMaxRows) {
        EnableControl(kSelectAll, true);
        EnableControl(kClearAll, checkedCount_ != 0);
        EnableControl(kExecute, checkedCount_ != 0);
        // With all file rows checked, or no file rows at all, there is nothing left to select.
        if (checkedCount_ >= fileList_.GetItemCount())
            EnableControl(kSelectAll, false);
        return;
    }
    EnableControl(kSelectAll, false);
    EnableControl(kClearAll, checkedCount_ != 0);
    // Past the limit a part can still be run. If kMaxRows were 100, with 90 rows in playlistList_
    // and 20 files, 10 checked files would enable the button and 11 would not.
    EnableControl(kExecute, checkedCount_ != 0 && playlistList_.GetItemCount() + checkedCount_ <= kMaxRows);
}

int CFileConvertDlg::CheckMp3File(const std::string& path, int* code, ConvertFileInfo* findings)
{
    // Before the button's window exists its check cannot be read, and both MPEG versions are
    // accepted.
    const cd_import::Mp3Mode mode = mpeg1And2_.m_hWnd == nullptr || mpeg1And2_.GetCheck() == BST_CHECKED
                                        ? cd_import::Mp3Mode::kMpeg1AndMpeg2
                                        : cd_import::Mp3Mode::kMpeg1Only;
    return cd_import::CheckMp3File(path.c_str(), mode, code, findings);
}

int CFileConvertDlg::CheckWaveFile(const std::string& path, int* code, ConvertFileInfo* findings)
{
    return cd_import::CheckWaveFile(path.c_str(), code, findings);
}
