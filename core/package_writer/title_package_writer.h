// Writing a title as a CARF package: the playlist shape (the description alone) or the track shape (one
// track with its audio, the pictures of its slideshow at time 0 and the id list of the package it came
// from, copied into one self-contained file). The caller snapshots the title into a request; the writer
// knows no content-model object, and reports back what the title must take over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/caraf/caraf_model.h"
#include "core/package_writer/track_audio_format.h"
#include "core/util/references.h"
#include "platform/types.h"

class IEventManager;

namespace package_writer {

// Resolves a pack reference to its package file, the block's offset and size and both ids; false when
// the text is not a pack reference or the package or block is not known.
using PackResolver = std::function<bool(std::string_view reference, zov::ResolvedPackUrl& out)>;
PackResolver RegistryResolver(IEventManager* eventManager);

struct PackageRequest {
    caraf::Title title;  // tracks in list order; an empty UPC is replaced by a new id
    uint8_t packageId[16] = {};
    bool singleTrack = false;
    // Track shape only: the first track's audio and its slideshow at time 0.
    TrackAudio audio;
    int slideshowIndex = -1;  // index into title.tracks[0].slideshows, -1 for none
    std::string sourceReference;  // the title's source reference; "" for none
};

struct PackageResult {
    std::string upc;  // the UPC written (new when the request's was empty)
    // Slides of the time-0 slideshow whose picture came from a plain file: (slide index, new reference).
    std::vector<std::pair<size_t, std::string>> newSlideReferences;
};

// S_OK, or E_FAIL with the old file at `path` untouched: the package is written beside it and moved
// over it only when complete.
HRESULT WriteTitlePackage(const std::string& path, const PackageRequest& request, const PackResolver& resolve,
                          PackageResult& result);

}  // namespace package_writer
