/*
 * Turns a menu page and its buttons into pixels and answers which button lies under a point.
 * Pictures are fetched from the cache first, and composing, hit testing and area computation then
 * use those held pictures, so FetchPictures has to run before Compose. A mouse event goes through
 * the hit test to SetHot, which changes button states, redraws the page bitmap and fires a redraw
 * event. CopyRect hands out pixels of the last composed bitmap.
 */
#include "core/menu/menu_page_view.h"

#include <algorithm>
#include <cstring>

#include "core/menu/graphic_button.h"
#include "event_manager.h"

namespace zov {
namespace {

using pictures::CDibImage;

// Copies `picture` onto `target` with its top-left corner at (left, top) of the target, both in
// picture coordinates (top line 0), cut at every edge of the target.
void DrawClipped(CDibImage& target, const CDibImage& picture, int32_t left, int32_t top)
{
    // With left -10, a picture 100 wide and a target 80 wide, columns 0 to 79 are drawn, starting
    // from picture column 10.
    const int32_t x0 = std::max(0, left);
    const int32_t y0 = std::max(0, top);
    // The sum is formed in 64 bits because a button far to the right could overflow 32.
    const int64_t x1 = std::min<int64_t>(target.Width(), static_cast<int64_t>(left) + picture.Width());
    const int64_t y1 = std::min<int64_t>(target.Height(), static_cast<int64_t>(top) + picture.Height());
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int32_t y = y0; y < y1; ++y) {
        // Rows are stored bottom line first, so picture line y is row Height() - 1 - y. The offset
        // of three bytes per pixel requires a 24-bit target.
        uint8_t* out = target.Row(target.Height() - 1 - y) + static_cast<size_t>(x0) * 3;
        const int32_t sourceRow = picture.Height() - 1 - (y - top);
        if (picture.Bits() == 24) {
            std::memcpy(out, picture.Row(sourceRow) + static_cast<size_t>(x0 - left) * 3,
                        static_cast<size_t>(x1 - x0) * 3);
            continue;
        }
        // Other depths are converted pixel by pixel; the target stores blue, green, red, hence the
        // reversed output pointers.
        for (int32_t x = x0; x < x1; ++x, out += 3)
            picture.GetPixelRGB(x - left, sourceRow, &out[2], &out[1], &out[0]);
    }
}

}  // namespace

// In the pictures-only mode nothing is composed, but the view still holds the pictures it fetched.
CMenuPageView::CMenuPageView(IEventManager* eventManager, IMenuPage* page, Mode mode) : menuPage_(page)
{
    if (mode == kComposed)
        Build(eventManager);
    else
        FetchPictures(eventManager);
}

void CMenuPageView::Build(IEventManager* eventManager)
{
    FetchPictures(eventManager);
    Compose();
}

// May be called again: the old records are dropped first, so no button appears twice. The shared
// pointers keep the pictures alive as long as their records.
void CMenuPageView::FetchPictures(IEventManager* eventManager)
{
    background_ = pictures::GetCachedPicture(eventManager, menuPage_->GetImageCel(), pictures::kPictureNone);
    buttons_.clear();
    CButtonCursor* cursor = nullptr;
    if (SUCCEEDED(menuPage_->CreateButtonCursor(&cursor)) && cursor != nullptr) {
        IGraphicButton* button = nullptr;
        int32_t fetched = 0;
        while (cursor->Next(1, &button, &fetched) == S_OK && fetched == 1) {
            const char* normal = "";
            const char* action = "";
            const char* select = "";
            button->GetCels(&normal, &action, &select, nullptr);
            auto normalPicture = pictures::GetCachedPicture(eventManager, normal, pictures::kPictureNone);
            auto actionPicture = pictures::GetCachedPicture(eventManager, action, pictures::kPictureNone);
            auto selectPicture = pictures::GetCachedPicture(eventManager, select, pictures::kPictureNone);
            // GetCels gives normal, action, select, while this array is indexed by button state,
            // so select goes into slot 1 and action into slot 2.
            buttons_.push_back({button, {normalPicture, selectPicture, actionPicture}});
        }
        // The cursor belongs to this method and is deleted, not released.
        delete cursor;
    }
}

// The page starts from a copy of the background every time, so the cached picture, which other pages
// may show, is never drawn on, and a button that shrinks leaves no trace of its larger picture.
void CMenuPageView::Compose()
{
    const CDibImage* background = background_ != nullptr ? background_->Bitmap() : nullptr;
    if (background == nullptr) {
        page_.Create(0, 0, 0, 0);
        return;
    }
    // The bitmap is reused while its size matches the background; a new one is made with 24 bits,
    // the depth DrawClipped and CopyRect count on.
    if ((!page_.HasBits() || page_.Width() != background->Width() || page_.Height() != background->Height()) &&
        page_.Create(background->Width(), background->Height(), 24, -1) == 0)
        return;
    DrawClipped(page_, *background, 0, 0);
    // Buttons are drawn in page order, so a later one covers an earlier one where they overlap.
    for (const ButtonPictures& record : buttons_) {
        int32_t left = 0;
        int32_t top = 0;
        record.button->GetRect(&left, &top, nullptr, nullptr);
        const int32_t state = record.button->GetState();
        // The range check guards the array index; a button with no picture for its state leaves
        // the background showing.
        if (state < 0 || state > 2 || record.states[static_cast<size_t>(state)] == nullptr)
            continue;
        if (const CDibImage* picture = record.states[static_cast<size_t>(state)]->Bitmap())
            DrawClipped(page_, *picture, left, top);
    }
}

// The size comes from the normal picture whatever the state, so the hit area stays put when a
// button turns hot. A button at (40, 60) with a 100 by 30 normal picture gives {40, 60, 140, 90}.
RECT CMenuPageView::AreaOf(const ButtonPictures& record) const
{
    int32_t left = 0;
    int32_t top = 0;
    record.button->GetRect(&left, &top, nullptr, nullptr);
    const pictures::CZovPicture* normal = record.states[0].get();
    const int32_t width = normal != nullptr ? normal->Width() : 0;
    const int32_t height = normal != nullptr ? normal->Height() : 0;
    return RECT{left, top, left + width, top + height};
}

// Returns S_OK on a miss too, so callers must test the button for null. The pointer carries no
// added reference.
HRESULT CMenuPageView::HitTest(int32_t x, int32_t y, IGraphicButton** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (const ButtonPictures& record : buttons_) {
        if (record.states[0] == nullptr || !record.states[0]->HasBits())
            continue;
        const RECT area = AreaOf(record);
        // Right and bottom are exclusive: in an area from 40 to 140, x = 139 hits and x = 140
        // misses. The first match in page order wins.
        if (area.left <= x && x < area.right && area.top <= y && y < area.bottom) {
            *out = record.button;
            break;
        }
    }
    return S_OK;
}

HRESULT CMenuPageView::OnMouse(int32_t x, int32_t y, int32_t pressed)
{
    IGraphicButton* button = nullptr;
    HitTest(x, y, &button);
    // A point outside the buttons changes nothing, so the last hot button keeps its look.
    if (button != nullptr)
        SetHot(button, pressed);
    return S_OK;
}

// Allows one hot button at a time: the others go back to normal in the same pass. Buttons already
// in the wanted state are skipped, so moving the mouse within one button causes no redraw.
HRESULT CMenuPageView::SetHot(IGraphicButton* button, int32_t pressed)
{
    for (const ButtonPictures& record : buttons_) {
        const int32_t wanted = record.button == button ? (pressed != 0 ? kButtonPressed : kButtonSelected)
                                                       : kButtonNormal;
        const int32_t state = record.button->GetState();
        if (state == wanted)
            continue;
        record.button->SetState(wanted);
        // Composing comes before the event, so a handler that copies the page at once gets the new
        // look.
        Compose();
        FireRedraw(AreaOf(record));
    }
    return S_OK;
}

void CMenuPageView::FireRedraw(const RECT& area)
{
    IPageSequence* sequence = menuPage_->GetSequence();
    IEventManager* eventManager = sequence != nullptr ? sequence->GetEventManager() : nullptr;
    if (eventManager == nullptr)
        return;
    // The event carries the address of this local copy, which is valid only during the call.
    RECT record = area;
    eventManager->FireEvent(kEventPageRedraw, &record);
}

// Returns the buffer whether or not pixels were copied. It needs room for the rows of the clipped
// rectangle, each `stride` bytes apart.
void* CMenuPageView::CopyRect(const RECT& rect, void* buffer, int32_t stride) const
{
    if (buffer == nullptr || !page_.HasBits())
        return buffer;
    const int32_t width = page_.Width();
    const int32_t height = page_.Height();
    // A rectangle must start inside the page; one that does not copies nothing.
    if (rect.left < 0 || rect.top < 0 || rect.left >= width || rect.top >= height)
        return buffer;
    // A rectangle reaching past the right edge is cut: 600 to 700 on a page 640 wide gives 40
    // pixels. A reversed one gives 0 and not a negative size.
    const int64_t w = std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(rect.right) - rect.left,
                                                             width - rect.left));
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(rect.bottom) - rect.top,
                                                             height - rect.top));
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t k = 0; k < n; ++k) {
        const int32_t storedRow = static_cast<int32_t>(height - rect.top - n + k);
        std::memcpy(out + k * static_cast<int64_t>(stride), page_.Row(storedRow) + static_cast<size_t>(rect.left) * 3,
                    static_cast<size_t>(w) * 3);
    }
    return buffer;
}

}  // namespace zov
