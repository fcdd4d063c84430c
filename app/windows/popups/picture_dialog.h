// The picture pop-up: shows the current page of the core's current page sequence (a slideshow or menu
// of the playing track) in a window sized to the picture, beside the player. It opens a second after
// the second position notice that finds a picture and closes when playback ends, stops, pauses or fails;
// a left click shows the next page and a right click the previous one, crossing into the track's other
// sequences. The close box and the player's minimise button only hide it until such an event.
#pragma once

#include <vector>

#include "app/windows/popups/picture_copy.h"
#include "app/windows/popups/popup_dialog.h"
#include "content_model.h"

class CPictureDlg : public CPopupDlg, public IPictureWindow {
public:
    explicit CPictureDlg(CWnd* owner);
    ~CPictureDlg() override;

    // Pages are composed only while someone shows them: listening turns that on and off.
    void ListenEvents(int listen) override;

    IMenuPage* GetCurrentPage() const;
    int HasPicture() const;
    // Makes the current track's first page sequence the event manager's current one; 1 when there is one.
    int SelectFirstSequence();
    // Adds a rectangle of the picture to copy before the next paint; an empty one stands for all of it.
    void AddDirty(const RECT* rect);
    void ReadPictureSize();
    void ResizeToPicture();
    void NextPage();
    void PreviousPage();
    bool HasSection() const { return section_.bits != nullptr; }

protected:
    std::unique_ptr<PopupEventListener> MakeListener() override;
    void PlaceBesideOwner(RECT& remembered) override;
    void ShowNow() override;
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

    int pageWidth_ = 0;
    int pageHeight_ = 0;
    RECT dirty_{};
    CBitmap bitmap_;
    PictureSection section_;
    std::vector<uint8_t> block_;  // the core's rows of the changed part, kept for the next copy
};
