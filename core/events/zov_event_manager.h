// CZovEventManager: the event manager object (factory export 2).
#pragma once

#include <cstdint>
#include <vector>

#include "core/events/listener_list.h"
#include "event_manager.h"
#include "platform/user/user_types.h"

namespace zov {

// Holds the state of playback and presentation that the rest of the program reads back: track,
// position, play state, option and current page sequence. SetPosition, SetPlayState and SetOption
// store their values unchecked and fire nothing, and the getters for them skip a null pointer and
// answer S_OK. Sequences and the library are bare pointers, so a sequence must be taken out with
// RemovePageSequence before it is destroyed, while a controller is kept alive by the reference
// AddController takes.
class CZovEventManager final : public CZovObject<IEventManager> {
public:
    CZovEventManager() = default;
    ~CZovEventManager() override;

    HRESULT Create() override;

    HRESULT AddController(IPageController* controller) override;
    HRESULT AddPageSequence(IPageSequence* sequence) override;
    // A sequence that is showing is first replaced through SetCurrentSequence(nullptr); if that
    // fails the pointer is cleared directly, so it cannot dangle. A sequence that was never added
    // still answers S_OK.
    HRESULT RemovePageSequence(IPageSequence* sequence) override;
    BOOL AttachToTrack(IPageSequence* sequence, const char* isrc) override;
    BOOL FindTitleByName(const char* name, ITitle** out) override;

    // The record's type goes with the id, and nothing checks the match: a card job passes an
    // AspErrorEvent with kEventError.
    HRESULT FireEvent(int32_t id, void* record) override;

    HRESULT SetLibrary(IContentLibrary* library) override;
    HRESULT GetLibrary(IContentLibrary** out) override;
    HRESULT AddListener(IEventListener* listener, int32_t* cookie) override;
    HRESULT RemoveListener(int32_t cookie) override;

    HRESULT ShowTitleSequence(int32_t which) override;
    HRESULT ShowSequenceAt(int32_t track, int32_t position, const char* name) override;
    HRESULT SetCurrentSequence(IPageSequence* sequence) override;
    // Hands out the bare pointer with no reference added, so the caller must not release it; null
    // means no sequence is current.
    HRESULT GetCurrentSequence(IPageSequence** out) override;
    HRESULT OnNotify(int32_t type, intptr_t code, int32_t value, int32_t extra) override;
    // Clears the answer before asking the library. Without a library it is S_OK with null, so
    // callers must test the pointer as well as the result.
    HRESULT GetCurrentTitle(ITitle** out) override;
    HRESULT SetPosition(int32_t track, int32_t position) override;
    HRESULT GetPosition(int32_t* track, int32_t* position) override;
    HRESULT SetPlayState(int32_t state) override;
    HRESULT GetPlayState(int32_t* out) override;
    HRESULT Menu(int32_t kind) override;
    HRESULT Title(int32_t kind) override;
    HRESULT GoToNamed(const char* name) override;
    HRESULT PlayPrevious() override;
    HRESULT PlayNext() override;
    HRESULT PushHistory(int32_t value) override;
    // The operation itself is not looked at: the call puts the play state back to its starting
    // value, kEventTrackEnded.
    HRESULT NotifyOperation(IAspOperation* operation) override;
    HRESULT SetPageVisible(int32_t visible) override;
    HRESULT GetPageVisible(int32_t* out) override;

    HRESULT GetPackageRegistry(IPackageRegistry** out) override;

    HRESULT GetCurrentIndex(int32_t* out) override;
    HRESULT SetOption(int32_t value) override;
    HRESULT GetOption(int32_t* out) override;
    HRESULT ClearPictureCache() override;
    HRESULT PreloadPicture(const char* reference) override;

    HRESULT RegisterDeviceCallbacks() override;
    HRESULT FormatCard(int32_t device) override;
    HRESULT InitializeAudioCard(int32_t device) override;
    HRESULT GetDeviceStatus(int32_t device, PD_DeviceStatus* out) override;

    HRESULT SetSlideshowInterval(int32_t ms) override;
    HRESULT GetSlideshowInterval(int32_t* out) override;
    // Kinds 0 to 13 are known: 12 answers 0 and the others 1. A kind of -1 or 14 gives
    // kZovOutOfRange and leaves the caller's value untouched.
    HRESULT IsOperationAllowed(int32_t kind, int32_t* allowed) override;
    HRESULT GetPlayedTime(int32_t* out) override;
    HRESULT StopSlideshowTimer() override;

    void Shutdown() override;

    // A card event on the GUI thread: fires event 29, 30 or 31; other events fire nothing.
    HRESULT OnCardDeviceEvent(uint32_t event, uint32_t device, uint32_t drive);
    HWND window() const { return window_; }

private:
    void UpdateStateFor(int32_t id, void* record);
    void PlayRequested(const EventPlayRecord& request);
    void ShowSlideshowRequested(const char* name);
    // The stream notices' event stage.
    void OnPositionNotice(int32_t track, int32_t position);
    void OnPlayStateNotice(int32_t code, int32_t value);
    // The page sequence for a place: by name, else the title's sequence there; null when none.
    IPageSequence* FindSequenceByName(const char* name, int32_t track, int32_t position);
    ITitle* CurrentTitle();
    void FireText(int32_t id);
    void ArmTimer(bool resumeMode);
    void KillTimer();
    // The timer between tracks forgets an event manager that goes away.
    void ForgetTimer();
    // A Windows timer callback receives no user pointer, so this has to be static and cannot reach
    // the manager through its arguments.
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    void CreateWindowOnce();
    void DestroyWindowAndClass();
    void WithdrawDeviceCallbacks();

    std::vector<IPageSequence*> sequences_;      // no references
    IPageSequence* currentSequence_ = nullptr;   // no reference
    std::vector<IPageController*> controllers_;  // one reference each
    IContentLibrary* library_ = nullptr;         // no reference
    int32_t playedTime_ = 0;
    HWND window_ = nullptr;
    ListenerList listeners_;
    // Both are -1 until the first SetPosition, which lets a reader tell "no place yet" from track
    // or position 0.
    int32_t trackNumber_ = -1;
    int32_t position_ = -1;
    std::vector<int32_t> history_;
    int32_t playState_ = kEventTrackEnded;
    int32_t pageVisible_ = 0;
    int32_t option_ = 0;
    IPackageRegistry* registry_ = nullptr;  // one reference
    int32_t trackInterval_ = 0;
};

}  // namespace zov
