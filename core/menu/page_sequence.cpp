/*
 * Keeps the ordered pages of a sequence, switches between them and decides whether the sequence
 * applies at a track and position. Init links it with its controller, AddPage fills it and Start
 * shows the first page. Showing and hiding go through SetCurrentPage, which deactivates the old
 * page, activates the new one and fires a redraw.
 */
#include "core/menu/page_sequence.h"

#include <algorithm>

#include "core/model/list_enumerator.h"
#include "event_manager.h"

namespace zov {

CZovPageSequence::~CZovPageSequence()
{
    // Gives back the references AddPage took.
    for (IMenuPage* page : pages_)
        page->Release();
}

HRESULT CZovPageSequence::Init(IEventManager* eventManager, IPageController* controller, int32_t trackNumber,
                               int32_t start, int32_t end)
{
    eventManager_ = eventManager;
    controller_ = controller;
    trackNumber_ = trackNumber;
    start_ = start;
    end_ = end;
    value_ = -1;
    current_ = nullptr;
    track_ = nullptr;
    // The controller must already be initialized, since CPageController::Init would clear this
    // link again.
    if (controller_ != nullptr)
        controller_->SetPageSequence(this);
    return S_OK;
}

HRESULT CZovPageSequence::Init2(IEventManager* eventManager, IPageController* controller, int32_t trackNumber,
                                int32_t value)
{
    Init(eventManager, controller, trackNumber, 0, -1);
    // Set after Init, which resets the value to -1.
    value_ = value;
    return S_OK;
}

HRESULT CZovPageSequence::AddPage(IMenuPage* page, int32_t start, int32_t end)
{
    if (page == nullptr)
        return E_POINTER;
    // No page is current after an addition until SetCurrentPage or Start selects one.
    current_ = nullptr;
    page->AddRef();
    pages_.push_back(page);
    // The range only grows: 100 to 500 with a page from 50 to 800 becomes 50 to 800. Once the end
    // is -1 it stays open.
    start_ = std::min(start_, start);
    if (end_ != -1 && (end == -1 || end > end_))
        end_ = end;
    return S_OK;
}

HRESULT CZovPageSequence::SetTitle(ITitle*)
{
    // The title itself is not kept; clearing the track makes IsActiveAt compare track numbers
    // again.
    track_ = nullptr;
    return S_OK;
}

HRESULT CZovPageSequence::SetTrack(ITrack* track)
{
    track_ = track;
    return S_OK;
}

HRESULT CZovPageSequence::Start()
{
    int32_t visible = 0;
    if (eventManager_ != nullptr)
        eventManager_->GetPageVisible(&visible);
    // The page is shown before OnStart, so the controller starts with a current page.
    if (!pages_.empty())
        SetCurrentPage(pages_.front(), visible);
    if (controller_ != nullptr)
        controller_->OnStart();
    return S_OK;
}

HRESULT CZovPageSequence::Stop()
{
    return SetCurrentPage(nullptr, 0);
}

HRESULT CZovPageSequence::PreloadPages()
{
    for (IMenuPage* page : pages_)
        page->Preload();
    return S_OK;
}

HRESULT CZovPageSequence::SetValue(int32_t value)
{
    value_ = value;
    return S_OK;
}

HRESULT CZovPageSequence::IsActiveAt(int32_t track, int32_t position, bool* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Without a track object the stored number must match.
    if (track_ == nullptr) {
        *out = track == trackNumber_ && InRange(position);
        return S_OK;
    }
    ITitle* title = nullptr;
    int32_t bound = 0;
    // With one, its position in the current title replaces the stored number. If no positive
    // position can be found, the range alone decides.
    if (eventManager_ != nullptr && SUCCEEDED(eventManager_->GetCurrentTitle(&title)) && title != nullptr &&
        SUCCEEDED(title->GetPositionOfTrack(track_, &bound)) && bound > 0) {
        *out = track == bound && InRange(position);
        return S_OK;
    }
    *out = InRange(position);
    return S_OK;
}

HRESULT CZovPageSequence::SetCurrentPage(IMenuPage* page, int32_t visible)
{
    if (page == current_)
        return S_OK;
    // The selected index moves to the new page, so button 2 stays selected across pages; -1 means
    // there was no selection.
    int32_t selected = -1;
    if (current_ != nullptr) {
        selected = current_->GetSelectedIndex();
        current_->Deactivate();
    }
    // Set before Activate, so code asking for the current page during activation gets the new one.
    current_ = page;
    if (page != nullptr) {
        page->Activate(visible);
        if (selected != -1)
            page->SelectButton(selected);
    }
    if (eventManager_ != nullptr) {
        // The zero rectangle stands for the whole page, where the page view sends a single
        // button's area.
        RECT everything{0, 0, 0, 0};
        eventManager_->FireEvent(kEventPageRedraw, &everything);
    }
    return S_OK;
}

HRESULT CZovPageSequence::GetCurrentPage(IMenuPage** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = current_;
    return S_OK;
}

HRESULT CZovPageSequence::CreatePageEnumerator(IEnumMenuPages** out)
{
    // The enumerator reads the live list through `this`, not a copy, so it must not be used after
    // the sequence is gone.
    return CZovListEnumerator<IMenuPage>::Create([this]() -> const std::vector<IMenuPage*>& { return pages_; }, 0,
                                                 out);
}

HRESULT CZovPageSequence::GetPageCount(int32_t* out)
{
    return Give(static_cast<int32_t>(pages_.size()), out);
}

HRESULT CZovPageSequence::RemoveAllPages()
{
    current_ = nullptr;
    std::vector<IMenuPage*> pages;
    // The member list is already empty while the pages are released.
    pages.swap(pages_);
    for (IMenuPage* page : pages)
        page->Release();
    return S_OK;
}

// Enter with no page shown has nothing to execute.
HRESULT CZovPageSequence::ExecuteSelected()
{
    if (current_ != nullptr)
        current_->ExecuteSelected();
    return S_OK;
}

void CZovPageSequence::Detach()
{
    if (eventManager_ != nullptr)
        eventManager_->RemovePageSequence(this);
}

}  // namespace zov
