// The card device plug-in, loaded by file name when the module is loaded, and the forwarding of its
// exports. A missing plug-in or entry gives each forwarder's own answer.
//
// The module's entry routine loads and frees it on the loader's attach and detach notifications rather
// than in static construction and destruction: a module that holds unique symbols stays mapped after its
// last FreeLibrary, so its static objects would outlive the unload.
#pragma once

#include "platform/types.h"

namespace asp {

// Loads the plug-in unless it is loaded; a failed load is not retried until the next attach.
void LoadDevicePlugIn();
// Frees the plug-in and forgets its entries and the layer's open flag.
void UnloadDevicePlugIn();

HRESULT GetDeviceList(int count, int* devices);
HRESULT GetDeviceCount(int* count);
int OpenDeviceLayer(bool withoutInit);
int CloseDeviceLayer(bool withoutFini);
HRESULT IsDeviceLayerOpen(int* open);
// 1 when the interface table was stored in *out; -6 without the plug-in or its entry.
int GetControlInterface(int device, uint8_t selector, void** out);
HRESULT SuspendDeviceMonitor();
HRESULT ResumeDeviceMonitor();

}  // namespace asp
