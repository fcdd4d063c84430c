// The program's resources and window classes that the player and its windows need, for the test
// programs that show them on X: its icon and hand cursor, the resource libraries and the kit's classes.
#pragma once

#include <cstdio>

#include "app/kit/kit_classes.h"
#include "app/resources/program_resources.h"

namespace x11_test {

inline bool LoadPlayerResources()
{
    app::resources::RegisterProgramResources();
    for (const char* name : {"kestrelStrJp.dll", "kestrelBmpJp.dll", "kestrelExtendBmpJp.dll"})
        if (!LoadLibraryA(name)) {
            std::fprintf(stderr, "no %s\n", name);
            return false;
        }
    RegisterFocusRadioButtonClass();
    RegisterScrollTextClass();
    RegisterStaticBitmapClass();
    RegisterOwnerDrawScrollBarClass();
    return true;
}

}  // namespace x11_test
