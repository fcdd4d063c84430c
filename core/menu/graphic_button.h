// A graphic button of a menu page: its number, place, neighbours, command and the pictures of its
// states (normal, pressed, selected) and of playing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "content_model.h"
#include "core/pictures/picture_cache.h"

namespace zov {

enum ButtonState : int32_t { kButtonNormal = 0, kButtonPressed = 1, kButtonSelected = 2 };

// A command holder owned by its button.
class CCommandText final : public ICommandText {
public:
    HRESULT SetText(const char* text) override
    {
        text_ = text != nullptr ? text : "";
        return S_OK;
    }
    const char* GetText() override { return text_.c_str(); }

private:
    std::string text_;
};

class CZovGraphicButton final : public CZovObject<IGraphicButton> {
public:
    HRESULT Init(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* command,
                 const int32_t neighbours[4], const char* normalCel, const char* actionCel, const char* selectCel,
                 const char* playingCel) override;
    HRESULT Clone(IGraphicButton** out) override;
    int32_t GetIndex() override { return index_; }
    HRESULT GetNeighbour(IMenuPage* page, IGraphicButton** out, int32_t direction) override;
    int32_t GetState() override { return state_; }
    HRESULT SetState(int32_t state) override
    {
        state_ = state;
        return S_OK;
    }
    HRESULT GetCommand(ICommandText** out) override;
    HRESULT GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
    HRESULT GetCels(const char** normal, const char** action, const char** select, const char** playing) override;
    HRESULT SetCels(const char* normal, const char* action, const char* select, const char* playing) override;

private:
    int32_t index_ = -1;
    std::array<int32_t, 4> rect_{};
    std::vector<int32_t> neighbours_;
    // [0] state 0 (normal), [1] state 1 (the select cel), [2] state 2 (the action cel), [3] playing.
    std::vector<pictures::CCelReference> cels_;
    int32_t state_ = kButtonNormal;
    CCommandText command_;
};

}  // namespace zov
