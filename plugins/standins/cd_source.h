// The audio CD content plug-in's source: the disc in the drive of a root ("D:\") as the CD list
// "CD Audio [D:]", a title of kind 1 with one track per audio track of the disc ("D:\TRACK01.CDA" ...),
// each named "Audio CD Trk 01.cda" ... and played by the stream processor's CD player operation under
// that reference.
#pragma once

#include "content_library.h"

namespace standins {

class CCdSourcePlugIn final : public CZovObject<IContentPlugIn> {
public:
    HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) override;
};

}  // namespace standins
