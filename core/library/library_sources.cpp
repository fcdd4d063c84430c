// Opening and closing content sources through the content plug-ins, and the link to the event manager.
#include "core/library/plugin_loader.h"
#include "core/library/zov_content_library.h"
#include "event_manager.h"

namespace zov {

HRESULT CZovContentLibrary::OpenSource(const char* path, int32_t kind, int32_t param, int32_t* cookie)
{
    if (cookie == nullptr)
        return E_POINTER;
    IContentPlugIn* plugIn = CreateContentPlugIn(kind);
    if (plugIn == nullptr)
        return E_NOTIMPL;
    // Cookies keep counting also when an Open fails.
    const int32_t sourceCookie = nextCookie_++;
    *cookie = sourceCookie;
    const HRESULT result = plugIn->Open(path, this, param, sourceCookie);
    plugIn->Release();
    return result;
}

HRESULT CZovContentLibrary::CloseSource(int32_t cookie)
{
    if (cookie == 0)
        return RemoveAllTitles();
    // A title whose cookie cannot be read stays. The source's titles leave the list in one pass (one at a
    // time moved the rest of the list for each) and are released in their order once the list is whole.
    std::vector<ITitle*> released;
    std::erase_if(titles_, [&](ITitle* title) {
        int32_t titleCookie = 0;
        if (title->GetSourceCookie(&titleCookie) != S_OK || titleCookie != cookie)
            return false;
        if (title == currentTitle_)
            currentTitle_ = nullptr;
        released.push_back(title);
        return true;
    });
    for (ITitle* title : released)
        title->Release();
    return S_OK;
}

HRESULT CZovContentLibrary::SetEventManager(IEventManager* eventManager)
{
    if (eventManager != eventManager_)
        LeaveEventManager();
    eventManager_ = eventManager;
    currentTitle_ = nullptr;
    SetCurrentTrackHeld(nullptr);
    if (eventManager_ != nullptr)
        eventManager_->SetLibrary(this);
    return S_OK;
}

void CZovContentLibrary::LeaveEventManager()
{
    // Neither holds a reference on the other; a manager left naming this library would hand it out freed.
    IContentLibrary* named = nullptr;
    if (eventManager_ != nullptr && SUCCEEDED(eventManager_->GetLibrary(&named)) && named == this)
        eventManager_->SetLibrary(nullptr);
}

HRESULT CZovContentLibrary::GetEventManager(IEventManager** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = eventManager_;
    return S_OK;
}

}  // namespace zov
