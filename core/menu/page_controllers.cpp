/*
 * Translates input and position notices into page changes, button commands and event manager
 * calls. The menu and slideshow controllers handle their own keys and the position notice first
 * and pass the rest to the base OnInput. Pages are reached through the attached sequence and
 * switched with its SetCurrentPage. Init clears that sequence, so it must run before
 * SetPageSequence.
 */
#include "core/menu/page_controllers.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "event_manager.h"

namespace zov {
namespace {

// These are the Windows virtual key codes of the arrow keys.
constexpr int32_t kKeyLeft = 0x25;
constexpr int32_t kKeyUp = 0x26;
constexpr int32_t kKeyRight = 0x27;
constexpr int32_t kKeyDown = 0x28;

// A nonzero low byte of p1 marks the code as a virtual key, otherwise it is a character. The
// distinction matters because 0x27 is the right arrow as a key but an apostrophe as a character.
bool IsVirtualKey(int32_t p1)
{
    return (p1 & 0xFF) != 0;
}

// Type 2 is left out because a click has its own branch in OnInput.
bool IsPointer(int32_t type)
{
    return type == 0 || type == 1 || (type >= 3 && type <= 9);
}

int UpperCharacter(intptr_t code)
{
    // The cast keeps the argument in the range toupper accepts; a negative value would be
    // undefined.
    return std::toupper(static_cast<unsigned char>(code));
}

// The sequence's pages in order, walked through its enumerator.
std::vector<IMenuPage*> PagesOf(IPageSequence* sequence)
{
    // The result is a separate list, so switching pages while walking it does not disturb the
    // loop. It is empty when there is no sequence or no enumerator.
    std::vector<IMenuPage*> pages;
    IEnumMenuPages* walk = nullptr;
    if (sequence != nullptr && SUCCEEDED(sequence->CreatePageEnumerator(&walk)) && walk != nullptr) {
        IMenuPage* page = nullptr;
        uint32_t fetched = 0;
        while (walk->Next(1, &page, &fetched) == S_OK && fetched == 1)
            pages.push_back(page);
        walk->Release();
    }
    return pages;
}

}  // namespace

HRESULT CPageController::Init(IEventManager* eventManager, int32_t kind, const char* name)
{
    eventManager_ = eventManager;
    kind_ = kind;
    name_ = name != nullptr ? name : "";
    sequence_ = nullptr;
    return S_OK;
}

HRESULT CPageController::SetPageSequence(IPageSequence* sequence)
{
    sequence_ = sequence;
    return S_OK;
}

// Null both without a sequence and when the sequence shows no page, so callers have to check.
IMenuPage* CPageController::CurrentPage() const
{
    IMenuPage* page = nullptr;
    if (sequence_ != nullptr)
        sequence_->GetCurrentPage(&page);
    return page;
}

int32_t CPageController::PageVisible() const
{
    int32_t visible = 0;
    if (eventManager_ != nullptr)
        eventManager_->GetPageVisible(&visible);
    return visible;
}

// For mouse input, code is x, p1 is y and bit 0 of p2 says whether the button is pressed. For
// keys, code is the key and p1 tells which kind it is.
HRESULT CPageController::OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2)
{
    const int32_t x = static_cast<int32_t>(code);
    if (IsPointer(type)) {
        if (IMenuPage* page = CurrentPage())
            page->OnMouse(x, p1, p2 & 1);
    } else if (type == kInputClick) {
        if (IMenuPage* page = CurrentPage()) {
            IGraphicButton* button = nullptr;
            ICommandText* command = nullptr;
            if (SUCCEEDED(page->HitTest(x, p1, &button)) && button != nullptr &&
                SUCCEEDED(button->GetCommand(&command)) && command != nullptr)
                ExecuteCommand(command, page);
            // The command may have changed the current page; the click belongs to the one it hit.
            page->OnMouse(x, p1, p2 & 1);
        }
    } else if (type == kInputKey && !IsVirtualKey(p1) && eventManager_ != nullptr) {
        switch (UpperCharacter(code)) {
        case '<': eventManager_->PlayPrevious(); break;
        case '>': eventManager_->PlayNext(); break;
        case 'M': eventManager_->Menu(kind_); break;
        case 'T': eventManager_->Title(kind_); break;
        default: break;
        }
    }
    return S_OK;
}

// On false the caller drops the current notice; the event manager has then been asked to show the
// sequence for that place.
bool CPageController::EnsureActive(int32_t track, int32_t position)
{
    bool active = false;
    if (sequence_ != nullptr)
        sequence_->IsActiveAt(track, position, &active);
    if (active)
        return true;
    if (eventManager_ != nullptr) {
        // A controller of kind 1 asks for "Menu" on a nonzero track, and for its own name on track
        // 0.
        const char* name = kind_ == 1 && track != 0 ? "Menu" : name_.c_str();
        eventManager_->ShowSequenceAt(track, position, name);
    }
    return false;
}

HRESULT CPageController::ExecuteCommand(ICommandText* command, IMenuPage*)
{
    if (command != nullptr)
        RunPageCommand(eventManager_, command->GetText());
    return S_OK;
}

HRESULT CZovMenuController::OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2)
{
    if (type == kInputKey && IsVirtualKey(p1)) {
        // -1 means no arrow key; such keys go on to the base.
        int32_t direction = -1;
        switch (code) {
        case kKeyLeft: direction = kDirectionLeft; break;
        case kKeyUp: direction = kDirectionUp; break;
        case kKeyRight: direction = kDirectionRight; break;
        case kKeyDown: direction = kDirectionDown; break;
        default: break;
        }
        if (direction >= 0) {
            if (IMenuPage* page = CurrentPage())
                page->MoveSelection(direction);
            return S_OK;
        }
    } else if (type == kInputKey) {
        const int c = UpperCharacter(code);
        // Enter and space end here even without a sequence, so the base never sees them.
        if (c == '\r' || c == ' ') {
            if (sequence_ != nullptr)
                sequence_->ExecuteSelected();
            return S_OK;
        }
    } else if (type == kInputPosition && sequence_ != nullptr && EnsureActive(static_cast<int32_t>(code), p1)) {
        // The first page whose range holds the position, its end included.
        for (IMenuPage* page : PagesOf(sequence_)) {
            int32_t start = 0;
            int32_t end = -1;
            page->GetTimeRange(&start, &end);
            // An end of -1 is open. With pages 0 to 1000 and 1000 to 2000, position 1000 stays
            // with the first, because the loop stops at the first match.
            if (start <= p1 && (end == -1 || p1 <= end)) {
                // Position notices repeat during play, so the page is switched only when it
                // differs from the one shown.
                if (page != CurrentPage())
                    sequence_->SetCurrentPage(page, PageVisible());
                break;
            }
        }
    }
    return CPageController::OnInput(type, code, p1, p2);
}

HRESULT CZovSlideshowController::Init(IEventManager* eventManager, int32_t kind, const char* name)
{
    restart_ = false;
    mark_ = 0;
    return CPageController::Init(eventManager, kind, name);
}

HRESULT CZovSlideshowController::OnStart()
{
    // Only a flag is set; the played time is read at the next input of whatever type.
    restart_ = true;
    return S_OK;
}

int32_t CZovSlideshowController::PlayedTime() const
{
    int32_t played = 0;
    if (eventManager_ != nullptr)
        eventManager_->GetPlayedTime(&played);
    return played;
}

HRESULT CZovSlideshowController::OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2)
{
    // This must come before the type is examined, so that the position branch measures from the
    // new mark.
    if (restart_) {
        mark_ = PlayedTime();
        restart_ = false;
    }
    if (type == kInputKey && IsVirtualKey(p1)) {
        if (code == kKeyLeft || code == kKeyUp) {
            StepSlide(false);
            return S_OK;
        }
        if (code == kKeyRight || code == kKeyDown) {
            StepSlide(true);
            return S_OK;
        }
    } else if (type == kInputKey) {
        const int c = UpperCharacter(code);
        if (c == '\r' || c == ' ') {
            if (eventManager_ != nullptr)
                eventManager_->Menu(kind_);
            return S_OK;
        }
    } else if (type == kInputPosition) {
        if (sequence_ == nullptr || !EnsureActive(static_cast<int32_t>(code), p1))
            return S_OK;
        int32_t start = 0;
        int32_t end = -1;
        IMenuPage* page = CurrentPage();
        if (page != nullptr)
            page->GetTimeRange(&start, &end);
        // A page without a range of its own is timed by the sequence's value, counted from 0.
        if (page == nullptr || (start == 0 && end == -1)) {
            start = 0;
            sequence_->GetValue(&end);
        }
        int32_t paused = 0;
        if (eventManager_ != nullptr)
            eventManager_->GetOption(&paused);
        const int32_t now = PlayedTime();
        // The slide lasts end - start from the mark. With mark 5000 and range 2000 to 6000, the
        // limit is 9000 and the step comes once played time passes it. An end of 0 turns timed
        // steps off, as does a nonzero paused. The sum is 64-bit to avoid overflow.
        if (end != 0 && static_cast<int64_t>(mark_) - start + end < now && paused == 0)
            StepSlide(true);
        return S_OK;
    }
    return CPageController::OnInput(type, code, p1, p2);
}

void CZovSlideshowController::StepSlide(bool forward)
{
    if (sequence_ != nullptr) {
        IMenuPage* current = CurrentPage();
        const std::vector<IMenuPage*> pages = PagesOf(sequence_);
        IMenuPage* target = nullptr;
        if (!pages.empty()) {
            const auto at = std::find(pages.begin(), pages.end(), current);
            if (current == nullptr || at == pages.end()) {
                // With no current page in the list, both directions go to the last page.
                target = pages.back();
            } else {
                const size_t i = static_cast<size_t>(at - pages.begin());
                // Steps wrap around: of four pages, forward from index 3 gives 0, and back from
                // index 0 gives (0 + 4 - 1) % 4 = 3. Adding the size first keeps the unsigned
                // index from going below zero.
                target = forward ? pages[(i + 1) % pages.size()] : pages[(i + pages.size() - 1) % pages.size()];
            }
        }
        if (target != nullptr && target != current)
            sequence_->SetCurrentPage(target, PageVisible());
    }
    // Set even when the page did not change, so a lone slide starts a new period instead of
    // stepping on each notice.
    restart_ = true;
}

}  // namespace zov
