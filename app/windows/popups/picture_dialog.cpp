/*
 * Shows the current page's picture in a window whose client area takes the picture's size.
 * CPictureListener turns core events into calls on the window: a new page resizes it, redraw
 * notices grow a dirty rectangle, position notices open it. Painting copies the dirty part from
 * the page into a 32-bit section, blits the section and fills the rest black. Clicks walk the
 * pages of the current sequence, then the track's other sequences. The page size, dirty rectangle
 * and section depend on each other, so a change of size must renew all three.
 */
#include "app/windows/popups/picture_dialog.h"

#include <algorithm>
#include <vector>

#include "app/controller/library_controller.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"

namespace {

constexpr UINT IDD_PICTURE = 138;
constexpr int kFirstSize = 96;  // the first opening's size, before the picture's is known

const platform::dialogs::DialogTemplate& PictureTemplate()
{
    // Built on the first call and kept until the program ends, so the reference handed to the base
    // class stays valid.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        d.pixels = true;
        d.cx = kFirstSize;
        d.cy = kFirstSize;
        d.title = "Picture";
        return d;
    }();
    return dialog;
}

// The items of a core enumerator, in order (no references taken: their owner holds them); the
// enumerator is released.
template <class Item>
std::vector<Item*> DrainPictureEnumerator(IZovEnumerator<Item>* items)
{
    std::vector<Item*> out;
    // A null enumerator gives an empty list, so callers need no check of their own.
    if (!items)
        return out;
    for (;;) {
        Item* item = nullptr;
        uint32_t fetched = 0;
        items->Next(1, &item, &fetched);
        // The end is told by the count or a null item, not by the return code.
        if (fetched == 0 || item == nullptr)
            break;
        out.push_back(item);
    }
    items->Release();
    return out;
}

std::vector<IMenuPage*> PagesOf(IPageSequence* sequence)
{
    IEnumMenuPages* pages = nullptr;
    // A null sequence or a failed call gives an empty list, which the click handlers take as no
    // page to step to.
    if (!sequence || FAILED(sequence->CreatePageEnumerator(&pages)))
        return {};
    return DrainPictureEnumerator(pages);
}

std::vector<IPageSequence*> SequencesOf(ITrack* track)
{
    IEnumPageSequences* sequences = nullptr;
    if (!track || FAILED(track->CreatePageSequenceEnumerator(&sequences)))
        return {};
    return DrainPictureEnumerator(sequences);
}

bool IsEmptyPictureRect(const RECT& r)
{
    // Reversed edges count as empty too; {10, 0, 10, 5} is empty because it has no width.
    return r.right <= r.left || r.bottom <= r.top;
}

// Follows the core's events for the pop-up.
class CPictureListener final : public PopupListenerOf<CPictureDlg> {
public:
    using PopupListenerOf::PopupListenerOf;
    HRESULT OnEvent(int32_t id, void* record) override;

private:
    // Counts position notices while no window exists: the first raises it to 1, the second opens
    // the window and sets it back to 0.
    int pictureNotices_ = 0;
    // 1 when the last start, track change or end of playback found a sequence in the current
    // track; without it no position notice opens the window.
    int hasSlides_ = 0;
};

}  // namespace

HRESULT CPictureListener::OnEvent(int32_t id, void* record)
{
    switch (id) {
    case kEventPageRedraw:
        // Without a window nothing needs collecting, since ReadPictureSize marks the whole picture
        // when the window is shown.
        if (popup_->Exists())
            popup_->AddDirty(static_cast<const RECT*>(record));
        break;
    case kEventPlaying:
    case kEventTrackChanged:
        // Selecting the first sequence again discards whatever sequence the clicks had reached.
        hasSlides_ = popup_->SelectFirstSequence();
        break;
    case kEventTrackEnded:
    case kEventStopped:
    case kEventPaused:
    case kEventError:
        hasSlides_ = popup_->SelectFirstSequence();
        // Pausing destroys the window too, not just hides it; OnDestroy keeps its place for the
        // next opening.
        if (popup_->Exists())
            popup_->DestroyWindow();
        break;
    case kEventPosition:
        // A window whose current page has lost its picture is closed here; the counting below runs
        // only while there is none.
        if (popup_->Exists()) {
            if (!popup_->HasPicture())
                popup_->DestroyWindow();
        } else if (hasSlides_ == 1 && popup_->HasPicture() == 1) {
            // The window opens on the second such notice.
            if (pictureNotices_++ != 0) {
                // ShowDelayed creates the window at once but hidden, so notices during the delay
                // already take the branch for an existing window.
                popup_->ShowDelayed();
                pictureNotices_ = 0;
            }
        }
        break;
    case kEventPageActivated:
        // The new page may have another size, so the section and the window both have to follow
        // it.
        if (popup_->Exists())
            popup_->ResizeToPicture();
        break;
    default:
        break;
    }
    return S_OK;
}

BEGIN_MESSAGE_MAP(CPictureDlg, CPopupDlg)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

CPictureDlg::CPictureDlg(CWnd* owner) : CPopupDlg(IDD_PICTURE, PictureTemplate(), owner) {}

CPictureDlg::~CPictureDlg()
{
    // Destroying the window runs this class's OnDestroy, which uses the bitmap, the block and the
    // dirty rectangle, so it has to happen before those members go.
    Shutdown();
    DropSection();
}

std::unique_ptr<PopupEventListener> CPictureDlg::MakeListener()
{
    return std::make_unique<CPictureListener>(this);
}

void CPictureDlg::ListenEvents(int listen)
{
    // Before a manager is attached both steps do nothing, which is why AttachEventManager attaches
    // first and calls this afterwards.
    if (IEventManager* manager = EventManager())
        manager->SetPageVisible(listen);
    CPopupDlg::ListenEvents(listen);
}

IPageSequence* CPictureDlg::CurrentSequence() const
{
    // Starts as null, so having no manager, or a call that sets nothing, gives null.
    IPageSequence* sequence = nullptr;
    if (IEventManager* manager = EventManager())
        manager->GetCurrentSequence(&sequence);
    return sequence;
}

ITrack* CPictureDlg::CurrentTrack() const
{
    return controller_ ? controller_->Model().GetCurrentTrack() : nullptr;
}

IMenuPage* CPictureDlg::GetCurrentPage() const
{
    IPageSequence* sequence = CurrentSequence();
    IMenuPage* page = nullptr;
    if (sequence)
        sequence->GetCurrentPage(&page);
    return page;
}

int CPictureDlg::HasPicture() const
{
    IMenuPage* page = GetCurrentPage();
    // Gives 1 only when there is a current sequence, a current page in it and a picture on that
    // page.
    return page && page->HasPicture() ? 1 : 0;
}

int CPictureDlg::SelectFirstSequence()
{
    const std::vector<IPageSequence*> sequences = SequencesOf(CurrentTrack());
    IEventManager* manager = EventManager();
    // Here the manager's current sequence is left alone, and the 0 keeps the listener from opening
    // the window.
    if (sequences.empty() || !manager)
        return 0;
    manager->SetCurrentSequence(sequences.front());
    return 1;
}

void CPictureDlg::AddDirty(const RECT* rect)
{
    // A null or empty rectangle becomes the whole page at its last known size. Before a size is
    // known that is empty as well, and nothing is marked.
    RECT added = rect && !IsEmptyPictureRect(*rect) ? *rect : RECT{0, 0, pageWidth_, pageHeight_};
    if (IsEmptyPictureRect(added))
        return;
    // One bounding rectangle is kept, not a list: {0, 0, 10, 10} and {50, 50, 60, 60} become {0,
    // 0, 60, 60}.
    if (IsEmptyPictureRect(dirty_))
        dirty_ = added;
    else
        ::UnionRect(&dirty_, &dirty_, &added);
    // FALSE leaves out the background erase: OnPaint covers the whole paint rectangle itself, and
    // erasing first would flicker.
    if (m_hWnd)
        InvalidateRect(&dirty_, FALSE);
}

void CPictureDlg::DropSection()
{
    // Deleting the bitmap frees the memory section_.bits points into, so both are cleared
    // together.
    bitmap_.DeleteObject();
    section_ = PictureSection{};
}

void CPictureDlg::ReadPictureSize()
{
    IMenuPage* page = GetCurrentPage();
    const bool picture = page && page->HasPicture();
    pageWidth_ = picture ? page->GetPictureWidth() : 0;
    pageHeight_ = picture ? page->GetPictureHeight() : 0;
    // Leaves the window without a section, so the next OnPaint calls ResizeToPicture, which makes
    // one and sizes the window.
    DropSection();
    // Has to follow the two size assignments, because null stands for the whole page at the new
    // size.
    AddDirty(nullptr);
}

void CPictureDlg::ResizeToPicture()
{
    IMenuPage* page = GetCurrentPage();
    if (!page || !page->HasPicture()) {
        // The window keeps its size; the next paint finds no section and fills it black.
        DropSection();
        return;
    }
    const int width = page->GetPictureWidth();
    const int height = page->GetPictureHeight();
    pageWidth_ = width;
    pageHeight_ = height;
    // The view is 24-bit; any other depth paints black rather than being read with the wrong layout.
    // The section is 32-bit, the kit's own pixels, so that painting it converts nothing. A page of the
    // section's size reuses it: the whole page is copied into it below.
    const bool readable = page->GetPictureBitsPerPixel() == kPictureBitsPerPixel && width > 0 && height > 0;
    if (!readable || section_.width != width || section_.height != height)
        DropSection();
    if (readable && !section_.bits) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height makes a bottom-up bitmap: the first row in memory is the lowest one on
        // the screen.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = kSectionBitsPerPixel;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        CClientDC dc(this);
        HBITMAP section = ::CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // bitmap_ takes over the handle, while section_ only points into its memory. bitmap_ is
        // empty at this point, as section_.bits is null only before the first section or after
        // DropSection.
        if (section && bits) {
            bitmap_.Attach(section);
            section_ = PictureSection{static_cast<uint8_t*>(bits), width, height, SectionRowBytes(width)};
        } else if (section) {
            ::DeleteObject(section);
        }
    }
    RECT whole{0, 0, width, height};
    AddDirty(&whole);
    // The picture is the client area, so the frame is added around it. With 3-pixel borders and a
    // 20-pixel caption, 320 by 240 becomes {-3, -23, 323, 243}, a window of 326 by 266.
    RECT adjusted{0, 0, width, height};
    ::AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    const int adjustedWidth = adjusted.right - adjusted.left;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    RECT now;
    GetWindowRect(&now);
    int x = now.left;
    // Moves the window left until it fits: 400 wide at 1700 on a 1920 screen goes to 1520. One
    // wider than the screen would get a negative x, so it stops at 0 and overhangs on the right.
    if (x + adjustedWidth > screenWidth)
        x = screenWidth - adjustedWidth;
    if (x < 0)
        x = 0;
    SetWindowPos(nullptr, x, now.top, adjustedWidth, adjusted.bottom - adjusted.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPictureDlg::CopyDirtyPart()
{
    IMenuPage* page = GetCurrentPage();
    if (IsEmptyPictureRect(dirty_) || !page || !page->HasPicture() || !section_.bits) {
        // The mark can be dropped because ResizeToPicture marks the whole page again whenever it
        // runs for a page with a picture.
        dirty_ = RECT{};
        return;
    }
    // The page may have changed size since the section was made: clip to both.
    const RECT clipped = ClipDirtyRect(dirty_, page->GetPictureWidth(), page->GetPictureHeight(), section_);
    dirty_ = RECT{};
    if (IsEmptyPictureRect(clipped))
        return;
    // Rows are packed to the clipped width, not the page's, so the page and CopyBlockToSection
    // must be given this same stride.
    const size_t stride = PictureRowBytes(clipped.right - clipped.left);
    const size_t bytes = stride * static_cast<size_t>(clipped.bottom - clipped.top);
    // The block only grows here, so small changes after a full copy need no new allocation.
    if (block_.size() < bytes)
        block_.resize(bytes);
    // On a null answer the section keeps its earlier pixels for this part.
    if (page->CopyPictureRect(&clipped, block_.data(), static_cast<int32_t>(stride)) == nullptr)
        return;
    CopyBlockToSection(block_.data(), stride, clipped, section_);
}

void CPictureDlg::PlaceBesideOwner(RECT& remembered)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // The normal position is the restored one, so a minimised or maximised player still gives a
    // usable place.
    owner_->GetWindowPlacement(&placement);
    const RECT& n = placement.rcNormalPosition;
    int x = n.right;
    // A player from 1500 to 1880 on a 1920 screen leaves no room, as 1880 + 96 is 1976, so x
    // becomes 1500 - 96 = 1404, on its left.
    if (n.right + kFirstSize > ::GetSystemMetrics(SM_CXSCREEN))
        x = n.left - kFirstSize;
    if (x < 0)
        x = 0;
    const int y = std::min<int>(n.top, ::GetSystemMetrics(SM_CYSCREEN));
    // OnInitDialog takes just the left and top from this; the size matters only in that the
    // rectangle no longer counts as empty.
    remembered = RECT{x, y, x + kFirstSize, y + kFirstSize};
}

void CPictureDlg::ShowNow()
{
    ShowWindow(SW_SHOW);
    // Marks and invalidates the whole picture, so the first paint measures the page and gives the
    // window its real size.
    ReadPictureSize();
}

void CPictureDlg::OnPaint()
{
    // Done before CPaintDC begins the paint, because it resizes and invalidates the window; the
    // paint rectangle then covers the new size.
    if (!section_.bits)
        ResizeToPicture();
    CPaintDC dc(this);
    const RECT paint = dc.m_ps.rcPaint;
    // Used for what the picture does not cover. The blitted part is first cut out of the clip
    // region, so the final fill cannot paint over it.
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    if (section_.bits) {
        // Copies by dirty_, not by the paint rectangle: a window that is merely uncovered copies
        // nothing and blits the section it has.
        CopyDirtyPart();
        RECT picture{0, 0, pageWidth_, pageHeight_};
        RECT shown{};
        if (::IntersectRect(&shown, &picture, &paint)) {
            CDC memory;
            memory.CreateCompatibleDC(&dc);
            CBitmap* old = memory.SelectObject(&bitmap_);
            dc.BitBlt(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, &memory, shown.left,
                      shown.top, SRCCOPY);
            // A bitmap still selected into a device context cannot be deleted, and DropSection
            // must be able to delete this one.
            memory.SelectObject(old);
            ::ExcludeClipRect(dc.m_hDC, shown.left, shown.top, shown.right, shown.bottom);
        }
    }
    ::FillRect(dc.m_hDC, &paint, black);
}

void CPictureDlg::OnDestroy()
{
    CPopupDlg::OnDestroy();
    DropSection();
    block_ = {};
    dirty_ = RECT{};
    // The window still has its handle while WM_DESTROY is handled, so its last place can be read
    // for OnInitDialog to reuse.
    GetWindowRect(&windowRect_);
}

void CPictureDlg::OnLButtonDown(UINT flags, CPoint point)
{
    NextPage();
    CDialog::OnLButtonDown(flags, point);
}

void CPictureDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    // The second of two quick clicks arrives as a double-click instead of a button-down, so it has
    // to step as well or that click would be lost.
    NextPage();
    CDialog::OnLButtonDblClk(flags, point);
}

void CPictureDlg::OnRButtonDown(UINT flags, CPoint point)
{
    PreviousPage();
    CDialog::OnRButtonDown(flags, point);
}

void CPictureDlg::OnRButtonDblClk(UINT flags, CPoint point)
{
    PreviousPage();
    CDialog::OnRButtonDblClk(flags, point);
}

void CPictureDlg::NextPage()
{
    // With sequences A of three pages and B of two, clicks go A1, A2, A3, B1, B2 and back to A1.
    IPageSequence* sequence = CurrentSequence();
    IMenuPage* current = nullptr;
    if (sequence)
        sequence->GetCurrentPage(&current);
    const std::vector<IMenuPage*> pages = PagesOf(sequence);
    const auto at = std::find(pages.begin(), pages.end(), current);
    // A current page that is not in the list counts like the last one. A null sequence has no
    // pages, so it is not dereferenced here.
    if (at != pages.end() && at + 1 != pages.end()) {
        sequence->SetCurrentPage(*(at + 1), 1);
        return;
    }
    const std::vector<IPageSequence*> sequences = SequencesOf(CurrentTrack());
    if (sequences.empty())
        return;
    const auto found = std::find(sequences.begin(), sequences.end(), sequence);
    // An unknown sequence starts from the front. A track with one sequence wraps to that
    // sequence's own first page.
    IPageSequence* target = found == sequences.end() || found + 1 == sequences.end() ? sequences.front() : *(found + 1);
    const std::vector<IMenuPage*> targetPages = PagesOf(target);
    // A target without pages ends the step before anything is changed.
    if (targetPages.empty())
        return;
    EventManager()->SetCurrentSequence(target);
    target->SetCurrentPage(targetPages.front(), 1);
}

void CPictureDlg::PreviousPage()
{
    // The mirror of NextPage: B1 goes to the last page of A, and A1 to the last page of the last
    // sequence.
    IPageSequence* sequence = CurrentSequence();
    IMenuPage* current = nullptr;
    if (sequence)
        sequence->GetCurrentPage(&current);
    const std::vector<IMenuPage*> pages = PagesOf(sequence);
    const auto at = std::find(pages.begin(), pages.end(), current);
    if (at != pages.end() && at != pages.begin()) {
        sequence->SetCurrentPage(*(at - 1), 1);
        return;
    }
    // Unlike in NextPage, a current page missing from the list stays in this sequence and selects
    // its last page.
    if (at == pages.end() && !pages.empty()) {
        sequence->SetCurrentPage(pages.back(), 1);
        return;
    }
    const std::vector<IPageSequence*> sequences = SequencesOf(CurrentTrack());
    if (sequences.empty())
        return;
    const auto found = std::find(sequences.begin(), sequences.end(), sequence);
    IPageSequence* target = found == sequences.end() || found == sequences.begin() ? sequences.back() : *(found - 1);
    const std::vector<IMenuPage*> targetPages = PagesOf(target);
    if (targetPages.empty())
        return;
    EventManager()->SetCurrentSequence(target);
    target->SetCurrentPage(targetPages.back(), 1);
}
