// The event manager's life (creation and shutdown), its listeners and event dispatch.
#include "core/events/zov_event_manager.h"

#include "content_library.h"
#include "content_model.h"
#include "core/events/card_services.h"
#include "core/registry/zov_package_registry.h"
#include "package_registry.h"

namespace zov {

CZovEventManager::~CZovEventManager()
{
    // The timer lives outside the object, so a tick left pending would call into a destroyed
    // manager.
    ForgetTimer();
    if (registry_ != nullptr)
        registry_->Release();
    for (IPageController* controller : controllers_)
        controller->Release();
}

// The result speaks for the device layer alone: 1 when it opened, 0 when not. Both count as
// success to SUCCEEDED, so compare the value. If the registry cannot be created, the former one
// stays.
HRESULT CZovEventManager::Create()
{
    // A second Create starts the registry afresh.
    IPackageRegistry* registry = nullptr;
    if (SUCCEEDED(CZovPackageRegistry_Create(&registry))) {
        if (registry_ != nullptr)
            registry_->Release();
        registry_ = registry;
    }
    CreateWindowOnce();
    const CardServices& cards = CurrentCardServices();
    return cards.OpenDeviceLayer != nullptr && cards.OpenDeviceLayer(false) == 1 ? 1 : 0;
}

void CZovEventManager::Shutdown()
{
    ForgetTimer();
    ClearPictureCache();
    if (window_ != nullptr) {
        // Callbacks are withdrawn while the window still exists, because they deliver card changes
        // to it; the device layer closes last.
        WithdrawDeviceCallbacks();
        DestroyWindowAndClass();
    }
    const CardServices& cards = CurrentCardServices();
    if (cards.CloseDeviceLayer != nullptr)
        cards.CloseDeviceLayer(false);
}

HRESULT CZovEventManager::FireEvent(int32_t id, void* record)
{
    // State changes before dispatch, so a listener that queries the manager sees the state this
    // event brings.
    UpdateStateFor(id, record);
    listeners_.Dispatch(id, record);
    return S_OK;
}

void CZovEventManager::UpdateStateFor(int32_t id, void* record)
{
    switch (id) {
    case kEventPlaying:
    case kEventPosition:
    case kEventPaused:
    case kEventResumed:
        playState_ = id;
        break;
    case kEventTrackEnded:
        playedTime_ = 0;
        playState_ = kEventTrackEnded;
        break;
    case kEventStopped:
        // A stop leaves the same state as a track's end but keeps playedTime_, which only the end
        // resets.
        playState_ = kEventTrackEnded;
        break;
    case kEventPagePlay:
        if (record != nullptr)
            PlayRequested(*static_cast<const EventPlayRecord*>(record));
        break;
    case kEventPageSlideshow:
        if (record != nullptr)
            ShowSlideshowRequested(static_cast<const EventText*>(record)->text);
        break;
    default:
        break;
    }
}

void CZovEventManager::PlayRequested(const EventPlayRecord& request)
{
    ITitle* title = nullptr;
    if (library_ == nullptr || FAILED(library_->GetCurrentTitle(&title)) || title == nullptr)
        return;
    // A position of -1 means the track last heard: with trackNumber_ 4, a request for -1 plays 4
    // and a request for 2 plays 2.
    const int32_t position = request.position == -1 ? trackNumber_ : request.position;
    title->PlayTrackAt(position, request.start, 0, -1, 0);
}

HRESULT CZovEventManager::SetLibrary(IContentLibrary* library)
{
    // Stored without AddRef, so the library must outlive its use here.
    library_ = library;
    return S_OK;
}

HRESULT CZovEventManager::GetLibrary(IContentLibrary** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = library_;
    return S_OK;
}

// Adds no reference. The manager gives up its own in the destructor or when Create replaces the
// registry, so a caller that keeps the pointer longer needs its own.
HRESULT CZovEventManager::GetPackageRegistry(IPackageRegistry** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = registry_;
    return S_OK;
}

HRESULT CZovEventManager::AddListener(IEventListener* listener, int32_t* cookie)
{
    const int32_t added = listeners_.Add(listener);
    if (cookie != nullptr)
        *cookie = added;
    return S_OK;
}

HRESULT CZovEventManager::RemoveListener(int32_t cookie)
{
    listeners_.Remove(cookie);
    return S_OK;
}

}  // namespace zov
