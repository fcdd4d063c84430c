// Texts of the string library by id, through the resource look-up (the program's own strings, then every
// loaded resource library); a text found nowhere is empty. A test may put a loader of its own in place.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

void SetAppStringLoader(std::function<std::string(UINT id)> loader);
std::string LoadAppString(UINT id);
