// The page controllers: what input and stream notices do to a page sequence. The base takes mouse input
// to the current page, clicks on buttons and the keys for previous, next, menu and title; the menu
// controller moves the selection with the arrow keys and follows the playing position; the slideshow
// controller steps through the slides by key and by played time.
#pragma once

#include <string>

#include "content_model.h"

namespace zov {

// The kinds of input and notice that reach IPageController::OnInput.
enum PageInputType : int32_t {
    kInputClick = 2,
    kInputKey = 12,
    kInputPosition = 13,
};

class CPageController : public CZovObject<IPageController> {
public:
    HRESULT Init(IEventManager* eventManager, int32_t kind, const char* name) override;
    int32_t GetKind() override { return kind_; }
    const char* GetName() override { return name_.c_str(); }
    HRESULT OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2) override;
    HRESULT OnStart() override { return S_OK; }
    HRESULT SetPageSequence(IPageSequence* sequence) override;
    HRESULT ExecuteCommand(ICommandText* command, IMenuPage* page) override;

protected:
    IMenuPage* CurrentPage() const;
    // True when the sequence applies at the position; else asks the event manager for the one that does.
    bool EnsureActive(int32_t track, int32_t position);
    int32_t PageVisible() const;

    IEventManager* eventManager_ = nullptr;  // no reference
    int32_t kind_ = 0;
    std::string name_;
    IPageSequence* sequence_ = nullptr;  // no reference
};

class CZovMenuController final : public CPageController {
public:
    HRESULT OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2) override;
};

class CZovSlideshowController final : public CPageController {
public:
    HRESULT Init(IEventManager* eventManager, int32_t kind, const char* name) override;
    HRESULT OnInput(int32_t type, intptr_t code, int32_t p1, int32_t p2) override;
    HRESULT OnStart() override;

private:
    void StepSlide(bool forward);
    int32_t PlayedTime() const;

    bool restart_ = false;
    int32_t mark_ = 0;
};

// Runs a button's command text against the event manager (the command language).
void RunPageCommand(IEventManager* eventManager, const char* text);

}  // namespace zov
