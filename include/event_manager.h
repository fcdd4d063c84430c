// The event manager: the hub that keeps the playback and presentation state, owns the package registry,
// carries card events to the GUI thread, takes the stream operations' notices and fires the numbered
// events of event_manager_events.h to its listeners. Made by the core's factory export 2.
#pragma once

#include <cstdint>

#include "event_manager_events.h"
#include "zov_object.h"

class IAspOperation;
class IContentLibrary;
class IPackageRegistry;
class IPageController;
class IPageSequence;
class ITitle;
struct PD_DeviceStatus;

// Implemented by clients. Not reference counted: the event manager keeps the bare pointer from
// AddListener until RemoveListener. The result is ignored.
class IEventListener {
public:
    virtual HRESULT OnEvent(int32_t id, void* record) = 0;

protected:
    ~IEventListener() = default;
};

class IEventManager : public IZovObject {
public:
    // Prepares the registry, the hidden window and the card device layer; 1 when the layer opened.
    virtual HRESULT Create() = 0;

    virtual HRESULT AddController(IPageController* controller) = 0;
    virtual HRESULT AddPageSequence(IPageSequence* sequence) = 0;
    virtual HRESULT RemovePageSequence(IPageSequence* sequence) = 0;
    virtual BOOL AttachToTrack(IPageSequence* sequence, const char* isrc) = 0;
    virtual BOOL FindTitleByName(const char* name, ITitle** out) = 0;

    virtual HRESULT FireEvent(int32_t id, void* record) = 0;

    virtual HRESULT SetLibrary(IContentLibrary* library) = 0;
    virtual HRESULT GetLibrary(IContentLibrary** out) = 0;

    virtual HRESULT AddListener(IEventListener* listener, int32_t* cookie) = 0;
    virtual HRESULT RemoveListener(int32_t cookie) = 0;

    virtual HRESULT ShowTitleSequence(int32_t which) = 0;
    virtual HRESULT ShowSequenceAt(int32_t track, int32_t position, const char* name) = 0;
    virtual HRESULT SetCurrentSequence(IPageSequence* sequence) = 0;
    virtual HRESULT GetCurrentSequence(IPageSequence** out) = 0;
    // A stream notice (AspStreamEvent); `code` carries an address for notice 19, so it is pointer-sized.
    virtual HRESULT OnNotify(int32_t type, intptr_t code, int32_t value, int32_t extra) = 0;
    virtual HRESULT GetCurrentTitle(ITitle** out) = 0;
    virtual HRESULT SetPosition(int32_t track, int32_t position) = 0;
    virtual HRESULT GetPosition(int32_t* track, int32_t* position) = 0;
    virtual HRESULT SetPlayState(int32_t state) = 0;
    virtual HRESULT GetPlayState(int32_t* out) = 0;
    virtual HRESULT Menu(int32_t kind) = 0;
    virtual HRESULT Title(int32_t kind) = 0;
    virtual HRESULT GoToNamed(const char* name) = 0;
    virtual HRESULT PlayPrevious() = 0;
    virtual HRESULT PlayNext() = 0;
    virtual HRESULT PushHistory(int32_t value) = 0;
    virtual HRESULT NotifyOperation(IAspOperation* operation) = 0;
    virtual HRESULT SetPageVisible(int32_t visible) = 0;
    virtual HRESULT GetPageVisible(int32_t* out) = 0;

    virtual HRESULT GetPackageRegistry(IPackageRegistry** out) = 0;

    virtual HRESULT GetCurrentIndex(int32_t* out) = 0;
    virtual HRESULT SetOption(int32_t value) = 0;
    virtual HRESULT GetOption(int32_t* out) = 0;
    virtual HRESULT ClearPictureCache() = 0;
    virtual HRESULT PreloadPicture(const char* reference) = 0;

    virtual HRESULT RegisterDeviceCallbacks() = 0;
    virtual HRESULT FormatCard(int32_t device) = 0;
    virtual HRESULT InitializeAudioCard(int32_t device) = 0;
    virtual HRESULT GetDeviceStatus(int32_t device, PD_DeviceStatus* out) = 0;

    virtual HRESULT SetSlideshowInterval(int32_t ms) = 0;
    virtual HRESULT GetSlideshowInterval(int32_t* out) = 0;
    virtual HRESULT IsOperationAllowed(int32_t kind, int32_t* allowed) = 0;
    virtual HRESULT GetPlayedTime(int32_t* out) = 0;
    virtual HRESULT StopSlideshowTimer() = 0;

    // The event manager's FinalRelease: undoes Create.
    virtual void Shutdown() = 0;
    void FinalRelease() override { Shutdown(); }
};
