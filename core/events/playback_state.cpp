// The event manager's playback and presentation state: the plain accessors that event dispatch and the
// stream notices keep up to date; the notices themselves and the navigation are in playback_machine.cpp.
#include "core/events/zov_event_manager.h"

#include <algorithm>

#include "content_library.h"
#include "content_model.h"
#include "core/pictures/picture_cache.h"
#include "zov_result.h"

namespace zov {
namespace {

// The plain getters: the value into *out when the caller gave a place for it.
HRESULT Give(int32_t* out, int32_t value)
{
    if (out != nullptr)
        *out = value;
    return S_OK;
}

}  // namespace

HRESULT CZovEventManager::SetPosition(int32_t track, int32_t position)
{
    trackNumber_ = track;
    position_ = position;
    return S_OK;
}

HRESULT CZovEventManager::GetPosition(int32_t* track, int32_t* position)
{
    if (track != nullptr)
        *track = trackNumber_;
    if (position != nullptr)
        *position = position_;
    return S_OK;
}

HRESULT CZovEventManager::SetPlayState(int32_t state)
{
    playState_ = state;
    return S_OK;
}

HRESULT CZovEventManager::GetPlayState(int32_t* out)
{
    return Give(out, playState_);
}

HRESULT CZovEventManager::GetPlayedTime(int32_t* out)
{
    return Give(out, playedTime_);
}

HRESULT CZovEventManager::PushHistory(int32_t value)
{
    history_.push_back(value);
    return S_OK;
}

HRESULT CZovEventManager::NotifyOperation(IAspOperation*)
{
    playState_ = kEventTrackEnded;
    return S_OK;
}

HRESULT CZovEventManager::SetOption(int32_t value)
{
    option_ = value;
    return S_OK;
}

HRESULT CZovEventManager::GetOption(int32_t* out)
{
    return Give(out, option_);
}

HRESULT CZovEventManager::SetSlideshowInterval(int32_t ms)
{
    trackInterval_ = ms;
    return S_OK;
}

HRESULT CZovEventManager::GetSlideshowInterval(int32_t* out)
{
    return Give(out, trackInterval_);
}

HRESULT CZovEventManager::IsOperationAllowed(int32_t kind, int32_t* allowed)
{
    if (kind < 0 || kind > 13)
        return kZovOutOfRange;
    if (allowed != nullptr)
        *allowed = kind == 12 ? 0 : 1;
    return S_OK;
}

HRESULT CZovEventManager::GetPageVisible(int32_t* out)
{
    return Give(out, pageVisible_);
}

HRESULT CZovEventManager::AddController(IPageController* controller)
{
    if (controller == nullptr)
        return E_POINTER;
    controllers_.push_back(controller);
    controller->AddRef();
    return S_OK;
}

HRESULT CZovEventManager::AddPageSequence(IPageSequence* sequence)
{
    sequences_.push_back(sequence);
    return S_OK;
}

// The sequence is about to be destroyed: it stops being shown and is forgotten.
HRESULT CZovEventManager::RemovePageSequence(IPageSequence* sequence)
{
    if (sequence != nullptr && sequence == currentSequence_ && FAILED(SetCurrentSequence(nullptr)))
        currentSequence_ = nullptr;
    const auto found = std::find(sequences_.begin(), sequences_.end(), sequence);
    if (found != sequences_.end())
        sequences_.erase(found);
    return S_OK;
}

HRESULT CZovEventManager::GetCurrentSequence(IPageSequence** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = currentSequence_;
    return S_OK;
}

HRESULT CZovEventManager::GetCurrentTitle(ITitle** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return library_ != nullptr ? library_->GetCurrentTitle(out) : S_OK;
}

HRESULT CZovEventManager::ClearPictureCache()
{
    pictures::ClearPictureCache();
    return S_OK;
}

// Only the cache keeps the picture: the handle is let go at once.
HRESULT CZovEventManager::PreloadPicture(const char* reference)
{
    pictures::GetCachedPicture(this, reference != nullptr ? reference : "", pictures::kPictureNone);
    return S_OK;
}

void CZovEventManager::ShowSlideshowRequested(const char* name)
{
    IPageSequence* found = FindSequenceByName(name, trackNumber_, position_);
    if (found != nullptr && found != currentSequence_)
        SetCurrentSequence(found);
}

}  // namespace zov
