// Loading the content plug-ins: by name with a retry beside the executable, the card content plug-in
// held for the module's life, and the plug-in object for a content kind.
#pragma once

#include <cstdint>

#include "content_library.h"
#include "platform/types.h"

namespace zov {

// The module by its plain name; when the search fails, the same name in the executable's folder.
// Null when both fail. The audio stream processor loads the card device plug-in with it too.
HMODULE LoadPlugInByName(const char* name);

// The card content plug-in, loaded by name when the module starts and freed when it is unloaded.
void LoadCardSourcePlugIn();    // does nothing while it is loaded
void UnloadCardSourcePlugIn();  // frees it once; later calls do nothing

// A new plug-in object with one reference for the content kind, or null (no plug-in for the kind, its
// module absent, or its factory failed).
IContentPlugIn* CreateContentPlugIn(int32_t kind);

}  // namespace zov
