// A page sequence: the pages of one menu or slideshow, the time range and track in which it applies,
// its controller and the page shown.
#pragma once

#include <vector>

#include "content_model.h"

namespace zov {

// Holds references only to its pages. The event manager, controller and track are plain pointers,
// so they have to stay alive as long as the sequence uses them. SetCurrentPage does not check that
// a page belongs to the list, so callers must pass one of its own or null.
class CZovPageSequence final : public CZovObject<IPageSequence> {
public:
    ~CZovPageSequence() override;

    HRESULT Init(IEventManager* eventManager, IPageController* controller, int32_t trackNumber, int32_t start,
                 int32_t end) override;
    HRESULT Init2(IEventManager* eventManager, IPageController* controller, int32_t trackNumber,
                  int32_t value) override;
    IPageController* GetController() override { return controller_; }
    IPageController* GetController2() override { return controller_; }
    HRESULT AddPage(IMenuPage* page, int32_t start, int32_t end) override;
    HRESULT SetTitle(ITitle* title) override;
    HRESULT SetTrack(ITrack* track) override;
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT PreloadPages() override;
    HRESULT GetTrack(int32_t* out) override { return Give(trackNumber_, out); }
    HRESULT GetStart(int32_t* out) override { return Give(start_, out); }
    HRESULT GetEnd(int32_t* out) override { return Give(end_, out); }
    HRESULT GetValue(int32_t* out) override { return Give(value_, out); }
    HRESULT SetValue(int32_t value) override;
    HRESULT IsActiveAt(int32_t track, int32_t position, bool* out) override;
    IEventManager* GetEventManager() override { return eventManager_; }
    IEventManager* GetEventManager2() override { return eventManager_; }
    HRESULT SetCurrentPage(IMenuPage* page, int32_t visible) override;
    HRESULT GetCurrentPage(IMenuPage** out) override;
    HRESULT CreatePageEnumerator(IEnumMenuPages** out) override;
    HRESULT GetPageCount(int32_t* out) override;
    HRESULT RemoveAllPages() override;
    HRESULT ExecuteSelected() override;
    void Detach() override;

    const std::vector<IMenuPage*>& Pages() const { return pages_; }

private:
    // Shared by the getters: a null target gives E_POINTER and nothing is written.
    static HRESULT Give(int32_t value, int32_t* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    // The end is exclusive unless it is -1, which means open. A range of 1000 to 2000 holds 1999
    // but not 2000, so of two adjoining sequences only one applies.
    bool InRange(int32_t position) const { return start_ <= position && (position < end_ || end_ == -1); }

    IEventManager* eventManager_ = nullptr;
    IPageController* controller_ = nullptr;
    std::vector<IMenuPage*> pages_;  // one reference each
    // Borrowed from pages_, so it has to be cleared whenever the pages are released.
    IMenuPage* current_ = nullptr;
    // When set, it takes precedence over trackNumber_ in IsActiveAt.
    ITrack* track_ = nullptr;
    int32_t trackNumber_ = 0;
    int32_t start_ = 0;
    int32_t end_ = -1;
    // The slideshow controller uses it as the display time of pages without a range.
    int32_t value_ = -1;
};

}  // namespace zov
