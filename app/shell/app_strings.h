// Texts of the string library by id. The program installs the loader of its resource libraries at
// start-up; until then, and for an id no library holds, the text is empty.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

void SetAppStringLoader(std::function<std::string(UINT id)> loader);
std::string LoadAppString(UINT id);
