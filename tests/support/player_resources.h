// The program's resources and window classes that the player and its windows need: its icon and hand
// cursor, the resource libraries and the kit's classes. A library that does not load is named on stderr.
#pragma once

#include <cstdio>
#include <vector>

#include "app/kit/kit_classes.h"
#include "app/resources/program_resources.h"

namespace test_support {

// `loaded` (when given) receives the libraries, for a fixture that frees them.
inline bool LoadPlayerResources(std::vector<HMODULE>* loaded = nullptr)
{
    app::resources::RegisterProgramResources();
    for (const char* name : {"kestrelStrJp.dll", "kestrelBmpJp.dll", "kestrelExtendBmpJp.dll"}) {
        HMODULE module = LoadLibraryA(name);
        if (module == nullptr) {
            std::fprintf(stderr, "no %s\n", name);
            return false;
        }
        if (loaded != nullptr)
            loaded->push_back(module);
    }
    return RegisterFocusRadioButtonClass() && RegisterScrollTextClass() && RegisterStaticBitmapClass() &&
           RegisterOwnerDrawScrollBarClass();
}

}  // namespace test_support
