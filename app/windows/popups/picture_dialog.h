// The picture pop-up: shows the current page of the core's current page sequence (a slideshow or menu
// of the playing track) in a window sized to the picture, beside the player. It opens a second after
// the second position notice that finds a picture and closes when playback ends, stops, pauses or fails;
// a left click shows the next page and a right click the previous one, crossing into the track's other
// sequences. The close box and the player's minimise button only hide it until such an event.
#pragma once

#include <memory>
#include <vector>

#include "app/controller/window_interfaces.h"
#include "app/windows/popups/picture_copy.h"
#include "app/windows/popups/popup_listener.h"
#include "content_model.h"
#include "platform/mfc/afxwin.h"

inline constexpr UINT IDD_PICTURE = 138;

class CPictureDlg;

class CPictureListener final : public IEventListener {
public:
    explicit CPictureListener(CPictureDlg* popup) : popup_(popup) {}
    HRESULT OnEvent(int32_t id, void* record) override;

private:
    CPictureDlg* popup_;
    int pictureNotices_ = 0;
    int hasSlides_ = 0;
};

class CPictureDlg : public CDialog, public IPictureWindow {
public:
    static constexpr UINT_PTR kShowTimer = 1;
    static constexpr UINT kShowDelayMs = 1000;
    static constexpr int kFirstSize = 96;

    explicit CPictureDlg(CWnd* owner);
    ~CPictureDlg() override;

    // IPictureWindow
    HWND Handle() const override { return m_hWnd; }
    void SetController(CLibraryController* controller) override { controller_ = controller; }
    void AttachEventManager(IEventManager* events) override;
    void ListenEvents(int listen) override;
    IEventManager* EventManager() const { return listening_.Manager(); }

    IMenuPage* GetCurrentPage() const;
    int HasPicture() const;
    // Makes the current track's first page sequence the event manager's current one; 1 when there is one.
    int SelectFirstSequence();
    // Adds a rectangle of the picture to copy before the next paint; an empty one stands for all of it.
    void AddDirty(const RECT* rect);
    void ShowDelayed();
    void ReadPictureSize();
    void ResizeToPicture();
    void NextPage();
    void PreviousPage();
    void MarkReposition() { reposition_ = 1; }
    bool Exists() const { return m_hWnd != nullptr; }
    bool ShowPending() const { return showPending_ != 0; }
    bool HasSection() const { return section_.bits != nullptr; }
    const RECT& RememberedRect() const { return windowRect_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    IPageSequence* CurrentSequence() const;
    ITrack* CurrentTrack() const;
    void CopyDirtyPart();
    void DropSection();

    CLibraryController* controller_ = nullptr;
    int reposition_ = 0;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    RECT dirty_{};
    CWnd* owner_;
    int showPending_ = 0;
    CBitmap bitmap_;
    PictureSection section_;
    std::vector<uint8_t> block_;  // the core's rows of the changed part, kept for the next copy
    RECT windowRect_{};
    std::unique_ptr<CPictureListener> listener_;
    PopupListening listening_;
};
