// The factories of the presentation objects (export ordinals 1, 5, 7, 8 and 9).
#include "core/base/factories.h"
#include "core/menu/graphic_button.h"
#include "core/menu/menu_page.h"
#include "core/menu/page_controllers.h"
#include "core/menu/page_sequence.h"

// CZovGraphicButton::Clone casts the result of this factory to CZovGraphicButton, so the class
// created here must stay that one.
HRESULT CZovGraphicButton_CoCreateInstance(IGraphicButton** out)
{
    return ZovCreateInstance<zov::CZovGraphicButton>(out);
}

HRESULT CZovMenuController_CoCreateInstance(IPageController** out)
{
    return ZovCreateInstance<zov::CZovMenuController>(out);
}

// CZovMenuPage::Clone casts in the same way and then fills the copy through Init and AddButton.
HRESULT CZovMenuPage_CoCreateInstance(IMenuPage** out)
{
    return ZovCreateInstance<zov::CZovMenuPage>(out);
}

HRESULT CZovPageSequence_CoCreateInstance(IPageSequence** out)
{
    return ZovCreateInstance<zov::CZovPageSequence>(out);
}

HRESULT CZovSlideshowController_CoCreateInstance(IPageController** out)
{
    return ZovCreateInstance<zov::CZovSlideshowController>(out);
}
