// The card device plug-in, loaded by file name when the module is loaded, and the forwarding of its
// exports. A missing plug-in or entry gives each forwarder's own answer.
#pragma once

#include "platform/types.h"

namespace asp {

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
