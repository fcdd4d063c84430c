// The shown side of an active menu page: the background and the three state pictures of every button,
// taken from the picture cache, composed into a page bitmap of the view's own; the hit test; the hot
// button under the mouse or the keyboard selection; rectangles of the page for the program to show.
// Every change of a button's look is reported as a redraw event with the area that changed.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "content_model.h"
#include "core/pictures/picture_cache.h"

class IEventManager;

namespace zov {

class CMenuPageView {
public:
    enum Mode { kComposed, kPicturesOnly };
    // Fetches the pictures and, unless only the pictures are wanted (to have them loaded), composes.
    CMenuPageView(IEventManager* eventManager, IMenuPage* page, Mode mode = kComposed);
    virtual ~CMenuPageView() = default;
    CMenuPageView(const CMenuPageView&) = delete;
    CMenuPageView& operator=(const CMenuPageView&) = delete;

    void Build(IEventManager* eventManager);
    void FetchPictures(IEventManager* eventManager);
    void Compose();
    HRESULT HitTest(int32_t x, int32_t y, IGraphicButton** out);
    HRESULT OnMouse(int32_t x, int32_t y, int32_t pressed);
    HRESULT SetHot(IGraphicButton* button, int32_t pressed);
    void* CopyRect(const RECT& rect, void* buffer, int32_t stride) const;

    bool HasBits() const { return page_.HasBits(); }
    int32_t Width() const { return page_.Width(); }
    int32_t Height() const { return page_.Height(); }
    int32_t BitsPerPixel() const { return page_.HasBits() ? page_.Bits() : 0; }
    // The composed page (24 bits per pixel; no bits when the background has none).
    const pictures::CDibImage& Page() const { return page_; }

private:
    struct ButtonPictures {
        IGraphicButton* button;  // no reference: the page holds it
        std::array<std::shared_ptr<pictures::CZovPicture>, 3> states;  // for state 0, 1 and 2
    };

    RECT AreaOf(const ButtonPictures& record) const;
    void FireRedraw(const RECT& area);

    IMenuPage* menuPage_;
    std::shared_ptr<pictures::CZovPicture> background_;
    std::vector<ButtonPictures> buttons_;
    pictures::CDibImage page_;
};

}  // namespace zov
