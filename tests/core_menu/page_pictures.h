// Pictures for menu pages, made once per test program: an 80 x 60 background and three buttons of
// 20 x 15 with a picture for each state, written by pnmtopng; `Composite` asks ImageMagick's composite
// to lay button pictures on the background, for comparison with a composed page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace core_menu_test {

struct Placement {
    std::string picture;  // a file name of the folder
    int left;
    int top;
};

struct PagePictures {
    static PagePictures& Shared();

    std::string Path(const std::string& name) const { return folder.path() + "/" + name; }
    // The background with the pictures laid on it in order, top line first as red-green-blue triples;
    // empty when composite failed.
    std::vector<uint8_t> Composite(const std::vector<Placement>& placements) const;

    test_support::TempFolder folder{"orvella-menu"};
    bool ready = false;
    std::string missing;
};

// The pictures of button b (0-2) in state s (0 normal, 1 select, 2 action): "button<b>-<s>.png".
std::string ButtonPicture(int button, int state);

}  // namespace core_menu_test
