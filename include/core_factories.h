// The content library core's objects by the ordinals of its factory exports, for the code that reaches
// the core through its export table (the program, plug-ins, tests).
#pragma once

#include "platform/loader/loader.h"
#include "zov_object.h"

enum CoreFactoryOrdinal : int {
    kCoreGraphicButton = 1,
    kCoreEventManager = 2,
    kCoreFileItem = 3,
    kCoreMarker = 4,
    kCoreMenuController = 5,
    kCoreTitle = 6,
    kCoreMenuPage = 7,
    kCorePageSequence = 8,
    kCoreSlideshowController = 9,
    kCoreTrack = 10,
    kCoreContentLibrary = 11,
};

// A new object with one reference from the core's factory of that ordinal; null when the core or the
// export is missing or the factory fails.
template <class Interface>
Interface* CreateCoreObject(int ordinal)
{
    using Factory = HRESULT (*)(Interface**);
    HMODULE core = GetModuleHandleA("ZovCore.dll");
    if (core == nullptr)
        core = LoadLibraryA("ZovCore.dll");
    if (core == nullptr)
        return nullptr;
    const auto factory = reinterpret_cast<Factory>(GetProcAddress(core, MAKEINTRESOURCEA(ordinal)));
    Interface* object = nullptr;
    if (factory == nullptr || factory(&object) != S_OK)
        return nullptr;
    return object;
}
