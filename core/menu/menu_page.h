// A menu page: a background picture with graphic buttons, one screen of a page sequence. While active
// it owns a page view that composes and shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content_model.h"
#include "core/menu/menu_page_view.h"
#include "core/pictures/picture_cache.h"

namespace zov {

class CZovMenuPage final : public CZovObject<IMenuPage> {
public:
    ~CZovMenuPage() override;

    HRESULT Init(IPageSequence* sequence, IPageController* controller, const char* imageCel, int32_t start,
                 int32_t end, const char* id, const char* name) override;
    HRESULT Init2(IPageSequence* sequence, IPageController* controller, const char* imageCel, const char* id,
                  const char* name, int32_t end) override;
    HRESULT Clone(IMenuPage** out) override;
    HRESULT GetButton(int32_t index, IGraphicButton** out) override;
    HRESULT AddButton(IGraphicButton* button) override;
    BOOL SelectButton(int32_t index) override;
    int32_t GetSelectedIndex() override;
    HRESULT HitTest(int32_t x, int32_t y, IGraphicButton** out) override;
    HRESULT ExecuteSelected() override;
    HRESULT CreateButtonCursor(CButtonCursor** out) override;
    IPageSequence* GetSequence() override { return sequence_; }
    const char* GetImageCel() override { return imageCel_.c_str(); }
    HRESULT Activate(int32_t visible) override;
    HRESULT IsActive(int32_t* out) override;
    HRESULT Deactivate() override;
    HRESULT OnMouse(int32_t x, int32_t y, int32_t pressed) override;
    HRESULT MoveSelection(int32_t direction) override;
    HRESULT Preload() override;
    HRESULT SetTimeRange(int32_t start, int32_t end) override;
    HRESULT GetTimeRange(int32_t* start, int32_t* end) override;
    int32_t HasPicture() override;
    int32_t GetPictureWidth() override;
    int32_t GetPictureHeight() override;
    int32_t GetPictureBitsPerPixel() override;
    void* CopyPictureRect(const RECT* rect, void* buffer, int32_t stride) override;
    HRESULT GetId(BSTR* out) override;
    HRESULT GetName(BSTR* out) override;
    HRESULT GetImageDataSize(uint32_t* size) override;

    // After a package write: the background now lives in the new package under this reference.
    void SetImageCel(const std::string& reference) { imageCel_.SetText(reference); }
    const std::vector<IGraphicButton*>& Buttons() const { return buttons_; }

private:
    IEventManager* EventManager() const;

    IPageSequence* sequence_ = nullptr;      // no reference
    IPageController* controller_ = nullptr;  // no reference
    pictures::CCelReference imageCel_;
    int32_t start_ = 0;
    int32_t end_ = -1;
    std::vector<IGraphicButton*> buttons_;  // one reference each
    std::unique_ptr<CMenuPageView> view_;
    std::string id_;
    std::string name_;
};

}  // namespace zov
