// Reading a title and its tracks through the content model's interfaces into a package request, and
// writing a title object as a package. The title passes what its interface does not show: its tracks
// in list order and its source reference.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "content_model.h"
#include "core/package_writer/title_package_writer.h"

namespace package_writer {

struct TitleSnapshot {
    PackageRequest request;
    std::vector<IMenuPage*> slidePages;  // pages of the time-0 slideshow, in page order (track shape)
};

// E_OUTOFMEMORY when a text could not be converted; E_FAIL for the track shape without a track.
HRESULT SnapshotTitle(ITitle* title, const std::vector<ITrack*>& listOrder, bool singleTrack, TitleSnapshot& out);

struct TitleWriteResult {
    // Pages whose picture came from a plain file and now lives in the new package, with the reference.
    std::vector<std::pair<IMenuPage*, std::string>> newPageReferences;
};

// Writes the title to `path` with the given 16-byte package id. An empty UPC becomes the id written and
// is stored into the title.
HRESULT WriteTitleObject(ITitle* title, const std::vector<ITrack*>& listOrder, const std::string& path,
                         bool singleTrack, const uint8_t packageId[16], const std::string& sourceReference,
                         const PackResolver& resolve, TitleWriteResult& result);

}  // namespace package_writer
