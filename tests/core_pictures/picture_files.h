// The pictures the tests decode, made once per test program by the outside tools from generated
// PNM pictures (61 x 47, so that rows need padding), with the tools' own decoding of each beside it
// as "<name>.pnm".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace core_pictures_test {

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

struct PictureFiles {
    static PictureFiles& Shared();

    std::string Path(const std::string& name) const { return folder.path() + "/" + name; }

    test_support::TempFolder folder{"orvella-pictures"};
    bool ready = false;
    std::string missing;  // the first tool or step that failed
};

}  // namespace core_pictures_test
