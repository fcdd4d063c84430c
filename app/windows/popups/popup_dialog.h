// What the lyrics and picture pop-ups share: a modeless window of a registered template that the player
// owns and the controller attaches to the core's events; it opens a second after it is asked to, at a
// place found beside the player the first time (and after the player moved), and its close box only
// hides it until the next end of playback destroys it.
#pragma once

#include <memory>

#include "app/controller/window_interfaces.h"
#include "app/windows/popups/popup_listener.h"
#include "platform/dialogs/dialogs.h"
#include "platform/mfc/afxwin.h"

class CPopupDlg : public CDialog, public virtual IPopupWindow {
public:
    static constexpr UINT_PTR kShowTimer = 1;
    static constexpr UINT kShowDelayMs = 1000;

    // `owner` is the player; the template is registered under `templateId` unless one is already.
    CPopupDlg(UINT templateId, const platform::dialogs::DialogTemplate& dialogTemplate, CWnd* owner);

    // IPopupWindow
    HWND Handle() const override { return m_hWnd; }
    void SetController(CLibraryController* controller) override { controller_ = controller; }
    void AttachEventManager(IEventManager* events) override;
    void ListenEvents(int listen) override;
    IEventManager* EventManager() const { return listening_.Manager(); }

    // Creates the window hidden when it does not exist and shows it a second later; false when it
    // could not be created.
    bool ShowDelayed();
    // The player moved: the next opening asks it for the placement again.
    void MarkReposition() { reposition_ = 1; }
    bool Exists() const { return m_hWnd != nullptr; }
    bool ShowPending() const { return showPending_ != 0; }
    const RECT& RememberedRect() const { return windowRect_; }

protected:
    // Derived destructors call this while their overrides still run: it stops listening and destroys
    // the window.
    void Shutdown();
    virtual std::unique_ptr<PopupEventListener> MakeListener() = 0;
    // The first placement beside the owner, written into the remembered rectangle.
    virtual void PlaceBesideOwner(RECT& remembered) = 0;
    // The delay is over: lay out and show.
    virtual void ShowNow() = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    void OnDestroy();

    CLibraryController* controller_ = nullptr;
    CWnd* owner_;
    RECT windowRect_{};

private:
    UINT templateId_;
    int reposition_ = 0;
    int showPending_ = 0;
    std::unique_ptr<PopupEventListener> listener_;
    PopupListening listening_;
};
