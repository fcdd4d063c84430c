/*
 * Keeps the playlist combo box's entries together with their heap objects, and builds a name's
 * reading as it is typed. Typing arrives by two routes, the edit's own WindowProc and the message
 * hook, each with its own counter of characters to skip. Both end in AppendReading, which stops
 * once the reading box is full.
 */
#include "app/kit/limit_edit.h"

#include "app/shell/app_strings.h"
#include "app/shell/text_utilities.h"
#include "platform/input/ime.h"

namespace {
constexpr UINT kAllEntryString = 58723;
}  // namespace

BEGIN_MESSAGE_MAP(CPlaylistComboBox, CComboBox)
ON_WM_DESTROY()
END_MESSAGE_MAP()

int CPlaylistComboBox::InsertPlaylist(int index, ITitle* playlist)
{
    auto* item = new CPlaylistItem(playlist);
    const int at = InsertString(index, item->GetDisplayName().c_str());
    // Use the index InsertString returned, not the requested one: a request of -1 appends, and
    // only the result tells where.
    return SetItemDataPtr(at, item);
}

int CPlaylistComboBox::InsertAllEntry(int index, ITitle* playlist)
{
    auto* item = new CPlaylistItem(playlist);
    const int at = InsertString(index, LoadAppString(kAllEntryString).c_str());
    return SetItemDataPtr(at, item);
}

int CPlaylistComboBox::DeleteItemAt(int index)
{
    // Fetch the pointer first, since DeleteString removes the entry that holds it. A value of -1
    // is the combo box's error answer for a bad index and must not be deleted.
    void* data = GetItemDataPtr(index);
    DeleteString(static_cast<UINT>(index));
    if (data && data != reinterpret_cast<void*>(-1))
        delete static_cast<CPlaylistItem*>(data);
    return 1;
}

int CPlaylistComboBox::DeleteAllItems()
{
    // Going from the last entry down keeps the remaining indexes valid, as each deletion shifts
    // the later entries.
    for (int i = GetCount() - 1; i >= 0; --i)
        DeleteItemAt(i);
    return 1;
}

void CPlaylistComboBox::OnDestroy()
{
    // The entries must go while the window can still hand out their pointers.
    DeleteAllItems();
    CComboBox::OnDestroy();
}

HHOOK g_nameLimitHook = nullptr;

std::vector<CLimitEdit*>& WatchedLimitEdits()
{
    static std::vector<CLimitEdit*> watched;
    return watched;
}

// A missing box counts as full. The test comes before a piece is added, and the piece is then
// added whole: at 59 characters, a reading of 4 still goes in and makes 63.
bool CLimitEdit::ReadingBoxFull() const
{
    if (!m_readingBox)
        return true;
    CString text;
    m_readingBox->GetWindowText(text);
    return GetMbcsLength(text) >= kit::kReadingLimit;
}

void CLimitEdit::AppendReading(const CString& reading)
{
    if (!m_readingBox || ReadingBoxFull())
        return;
    CString text;
    m_readingBox->GetWindowText(text);
    m_readingBox->SetWindowText(text + reading);
}

kit::ImeResult CLimitEdit::CollectResult()
{
    // Both branches look for the window that holds the control. A combo box's edit field sits one
    // level deeper, so its grandparent is taken.
    HWND contextWindow = nullptr;
    if (m_watched) {
        HWND parent = ::GetParent(m_watched);
        contextWindow = parent ? ::GetParent(parent) : nullptr;
    } else {
        contextWindow = ::GetParent(m_hWnd);
    }
    kit::ImeResult result = kit::ReadImeResult(contextWindow);
    AppendReading(result.reading);
    return result;
}

int CLimitEdit::CollectImeResult()
{
    const kit::ImeResult result = CollectResult();
    m_typed.Skip(result.singleBytes);
    return result.bytes;
}

LRESULT CLimitEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A read-only edit does not take typed characters, so they are kept out of the reading.
    if (message == WM_IME_COMPOSITION && (lParam & GCS_RESULTCLAUSE)) {
        CollectImeResult();
    } else if (message == WM_CHAR && !(GetStyle() & ES_READONLY) && m_typed.Take(wParam)) {
        AppendReading(CString(static_cast<char>(wParam)));
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

LRESULT NameLimitHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // A message that is only peeked at stays in the queue and passes the hook again; counting
    // removals alone avoids adding it twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg) {
        for (CLimitEdit* edit : WatchedLimitEdits()) {
            // A null entry ends the walk, so edits listed after it are not served.
            if (!edit)
                break;
            if (edit->m_watched != msg->hwnd)
                continue;
            if (msg->message == WM_IME_COMPOSITION) {
                edit->m_hookTyped.Skip(0);
                // Only the result's single-byte characters come back as WM_CHAR (an edit takes a
                // double-byte character whole), so only they are skipped.
                if (msg->lParam & GCS_RESULTCLAUSE)
                    edit->m_hookTyped.Skip(edit->CollectResult().singleBytes);
            } else if (msg->message == WM_CHAR && edit->m_hookTyped.Take(msg->wParam)) {
                edit->AppendReading(CString(static_cast<char>(msg->wParam)));
            }
        }
    }
    return CallNextHookEx(g_nameLimitHook, code, wParam, lParam);
}
