/*
 * Tracks and draws the bitmap buttons of a title bar the window paints itself. HitTest turns a
 * point into a hit code, and Press, Move and Release take such codes and update each button's
 * State. The shared buttonDown_ tells a drag that began on a button from plain hovering. Press
 * must come before a Move that is to count as a drag, and Release leaves the captured flags set
 * until DropCaptures clears them.
 */
#include "app/windows/frame_buttons.h"

#include "app/kit/skin_button.h"

void CFrameButtons::Load(std::span<const FrameButtonLook> looks)
{
    buttons_.clear();
    for (const FrameButtonLook& look : looks) {
        auto button = std::make_unique<Button>();
        button->look = look;
        // A look that does not load draws nothing.
        button->up.LoadBitmap(look.up);
        button->down.LoadBitmap(look.down);
        button->hover.LoadBitmap(look.hover);
        button->inactive.LoadBitmap(look.inactive);
        buttons_.push_back(std::move(button));
    }
}

UINT CFrameButtons::HitTest(CPoint point) const
{
    for (const auto& button : buttons_) {
        const CSize size = kit::BitmapSize(button->up);
        // PtInRect leaves out the right and bottom edges: a button at x 304 that is 20 wide covers
        // 304 to 323.
        const CRect r(button->look.x, button->look.y, button->look.x + size.cx, button->look.y + size.cy);
        if (r.PtInRect(point))
            return button->look.hit;
    }
    return 0;
}

bool CFrameButtons::AnyCaptured() const
{
    for (const auto& button : buttons_)
        if (button->state.captured)
            return true;
    return false;
}

const CFrameButtons::State& CFrameButtons::StateOf(UINT hit) const
{
    // An unknown code gets this shared all-zero state, so the returned reference is valid either
    // way.
    static const State none;
    for (const auto& button : buttons_)
        if (button->look.hit == hit)
            return button->state;
    return none;
}

bool CFrameButtons::Press(CWnd* window, UINT hit)
{
    for (auto& button : buttons_) {
        if (button->look.hit != hit)
            continue;
        button->state.pressed = 1;
        button->state.captured = 1;
        button->state.hover = 0;
        buttonDown_ = 1;
        window->SetCapture();
        return true;
    }
    return false;
}

bool CFrameButtons::Move(CWnd* window, UINT hit)
{
    bool changed = false;
    for (auto& button : buttons_) {
        State& s = button->state;
        if (button->look.hit == hit) {
            // The press began on this button and the pointer is back on it: it looks pressed
            // again, and Release would report it.
            if (s.captured && buttonDown_) {
                if (!s.pressed)
                    changed = true;
                s.pressed = 1;
                continue;
            }
            bool otherCaptured = false;
            for (const auto& other : buttons_)
                if (other != button && other->state.captured)
                    otherCaptured = true;
            // While the mouse button is held after a press on another button, this one does not
            // light up.
            if ((!otherCaptured || !buttonDown_) && !s.hover) {
                s.captured = 1;
                s.hover = 1;
                window->SetCapture();
                changed = true;
            }
        } else if (s.hover || s.pressed) {
            // With the mouse button held, captured stays set although the pointer has left; that
            // is how the branch above knows the button on return.
            if (!buttonDown_) {
                if (::GetCapture() == window->m_hWnd)
                    ReleaseCapture();
                s.captured = 0;
            }
            s.hover = 0;
            s.pressed = 0;
            changed = true;
        }
    }
    return changed;
}

UINT CFrameButtons::Release(UINT hit)
{
    buttonDown_ = 0;
    for (auto& button : buttons_) {
        // A button dragged off has lost its pressed flag in Move, so letting go elsewhere gives 0.
        if (button->look.hit != hit || !button->state.pressed)
            continue;
        button->state.pressed = 0;
        button->state.hover = 0;
        return hit;
    }
    return 0;
}

void CFrameButtons::DropCaptures()
{
    for (auto& button : buttons_)
        button->state.captured = 0;
}

void CFrameButtons::Draw(CDC* dc, bool active)
{
    for (auto& button : buttons_) {
        const State& s = button->state;
        CBitmap& look = !active ? button->inactive : s.pressed ? button->down : s.hover ? button->hover : button->up;
        kit::BlitBitmap(dc, look, button->look.x, button->look.y);
    }
}

void CFrameButtons::DrawFrame(CWnd* window, CBitmap& activeBar, CBitmap& inactiveBar, bool active)
{
    if (!window->m_hWnd)
        return;
    CDC* dc = window->GetWindowDC();
    if (dc == nullptr)
        return;
    CRect bounds;
    window->GetWindowRect(&bounds);
    // The active bar's height serves both states, and the area below it is clipped out so that the
    // client area is not painted over.
    const int barHeight = kit::BitmapSize(activeBar).cy;
    ::ExcludeClipRect(dc->m_hDC, 0, barHeight, bounds.Width(), bounds.Height());
    kit::BlitBitmap(dc, active ? activeBar : inactiveBar, 0, 0, bounds.Width(), barHeight);
    Draw(dc, active);
    window->ReleaseDC(dc);
}
