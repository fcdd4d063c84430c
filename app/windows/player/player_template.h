// The player window's dialog template (658) and its place table: the controls, their places and looks.
#pragma once

#include "platform/dialogs/dialogs.h"

namespace player {

// Registers template 658 once.
void RegisterPlayerTemplate();
const platform::dialogs::DialogTemplate& PlayerTemplate();

// A skinned push button: its id, place and the stem of its four bitmap names (stem + U, D, F, G).
struct ButtonPlace {
    int id;
    int x, y;
    const char* stem;
    UINT tip;
};
// A bitmap radio button of the source selector: bitmaps by resource id (up, down, focus, disabled).
struct RadioPlace {
    int id;
    int x, y;
    UINT bitmaps[4];
    UINT tip;
};

extern const ButtonPlace kButtons[15];
extern const RadioPlace kRadios[3];

}  // namespace player
