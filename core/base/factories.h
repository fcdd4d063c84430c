// The core's factory exports, by ordinal only. Each hands out a new object with one reference.
#pragma once

#include "content_model.h"
#include "event_manager.h"

// Hidden from the dynamic symbol table: importers bind them through the module's ordinal table.
#define ZOV_FACTORY extern "C" __attribute__((visibility("hidden")))

ZOV_FACTORY HRESULT CZovGraphicButton_CoCreateInstance(IGraphicButton** out);  // ordinal 1
ZOV_FACTORY HRESULT CZovEventManager_CoCreateInstance(IEventManager** out);  // ordinal 2
ZOV_FACTORY HRESULT CZovFileItem_CoCreateInstance(IFileItem** out);  // ordinal 3
ZOV_FACTORY HRESULT CZovMarker_CoCreateInstance(IMarker** out);  // ordinal 4
ZOV_FACTORY HRESULT CZovMenuController_CoCreateInstance(IPageController** out);  // ordinal 5
ZOV_FACTORY HRESULT CZovTitle_CoCreateInstance(ITitle** out);  // ordinal 6
ZOV_FACTORY HRESULT CZovMenuPage_CoCreateInstance(IMenuPage** out);  // ordinal 7
ZOV_FACTORY HRESULT CZovPageSequence_CoCreateInstance(IPageSequence** out);  // ordinal 8
ZOV_FACTORY HRESULT CZovSlideshowController_CoCreateInstance(IPageController** out);  // ordinal 9
ZOV_FACTORY HRESULT CZovTrack_CoCreateInstance(ITrack** out);  // ordinal 10
ZOV_FACTORY HRESULT CZovContentLibrary_CoCreateInstance(IContentLibrary** out);  // ordinal 11
