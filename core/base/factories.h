// The core's factory exports, by ordinal only. Each hands out a new object with one reference.
#pragma once

#include "event_manager.h"

// Hidden from the dynamic symbol table: importers bind them through the module's ordinal table.
#define ZOV_FACTORY extern "C" __attribute__((visibility("hidden")))

ZOV_FACTORY HRESULT CZovEventManager_CoCreateInstance(IEventManager** out);  // ordinal 2
