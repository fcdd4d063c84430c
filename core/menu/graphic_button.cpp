/*
 * Keeps what a menu page needs to know of one button and answers queries about it. Init or SetCels
 * fills the pictures, and the other calls read the stored values. Neighbours are kept as button
 * numbers, not pointers, so GetNeighbour has the page look them up at each call. Nothing is drawn
 * here, and a change of state only stores the number.
 */
#include "core/menu/graphic_button.h"

#include "core/base/factories.h"

namespace zov {

HRESULT CZovGraphicButton::Init(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                const char* command, const int32_t neighbours[4], const char* normalCel,
                                const char* actionCel, const char* selectCel, const char* playingCel)
{
    index_ = index;
    rect_ = {left, top, right, bottom};
    if (neighbours != nullptr)
        neighbours_.assign(neighbours, neighbours + 4);
    else
        neighbours_.assign(4, -1);
    command_.SetText(command);
    return SetCels(normalCel, actionCel, selectCel, playingCel);
}

HRESULT CZovGraphicButton::Clone(IGraphicButton** out)
{
    if (out == nullptr)
        return E_POINTER;
    const HRESULT result = CZovGraphicButton_CoCreateInstance(out);
    if (FAILED(result))
        return result;
    // The cast holds because the factory creates exactly this class.
    auto* copy = static_cast<CZovGraphicButton*>(*out);
    copy->index_ = index_;
    copy->rect_ = rect_;
    copy->neighbours_ = neighbours_;
    copy->cels_ = cels_;
    copy->state_ = state_;
    // The command holder is a member of each button, so its text is copied; later changes to one
    // button's command do not reach the other.
    copy->command_.SetText(command_.GetText());
    return S_OK;
}

HRESULT CZovGraphicButton::GetNeighbour(IMenuPage* page, IGraphicButton** out, int32_t direction)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // A bad direction, a missing page or a button not yet initialised is no error: the result is
    // S_OK with a null button, so callers must test the pointer.
    if (direction < 0 || direction > 3 || page == nullptr || static_cast<size_t>(direction) >= neighbours_.size())
        return S_OK;
    return page->GetButton(neighbours_[static_cast<size_t>(direction)], out);
}

HRESULT CZovGraphicButton::GetCommand(ICommandText** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = &command_;
    return S_OK;
}

HRESULT CZovGraphicButton::GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    if (left != nullptr)
        *left = rect_[0];
    if (top != nullptr)
        *top = rect_[1];
    if (right != nullptr)
        *right = rect_[2];
    if (bottom != nullptr)
        *bottom = rect_[3];
    return S_OK;
}

HRESULT CZovGraphicButton::GetCels(const char** normal, const char** action, const char** select,
                                   const char** playing)
{
    if (cels_.size() < 4) {
        // Nothing set yet: no pictures to name.
        for (const char** out : {normal, action, select, playing})
            if (out != nullptr)
                *out = "";
        return S_OK;
    }
    // The texts handed out belong to the button's own references; the caller must not free them.
    if (normal != nullptr)
        *normal = cels_[0].c_str();
    if (action != nullptr)
        *action = cels_[2].c_str();
    if (select != nullptr)
        *select = cels_[1].c_str();
    if (playing != nullptr)
        *playing = cels_[3].c_str();
    return S_OK;
}

HRESULT CZovGraphicButton::SetCels(const char* normal, const char* action, const char* select, const char* playing)
{
    cels_.resize(4);
    // The slots follow the state numbers, not the parameter order, so action goes to slot 2 and
    // select to slot 1, matching GetCels.
    cels_[0].SetText(normal != nullptr ? normal : "");
    cels_[2].SetText(action != nullptr ? action : "");
    cels_[1].SetText(select != nullptr ? select : "");
    // A null playing cel leaves the earlier one in place, whereas null for the other three empties
    // them.
    if (playing != nullptr)
        cels_[3].SetText(playing);
    return S_OK;
}

}  // namespace zov
