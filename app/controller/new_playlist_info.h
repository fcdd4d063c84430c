// What a window gives the controller to make a playlist: its name and reading as typed, its tracks in
// order (a null track ends the list) and where it goes.
#pragma once

#include <string>
#include <vector>

class CTrackItem;

struct NewPlaylistInfo {
    std::string name;     // plain text; stored coded
    std::string reading;
    std::vector<CTrackItem*> tracks;
    int location = 2;     // 2 the PC library, 4 the memory card
};
