// The memory-card content plug-in (content kind 2): the titles of a card in a card device, read from its
// SD-Audio catalogue through the stream processor's forwarding of the card device plug-in. The card's list
// of all tracks becomes a title of kind 2, each playlist a title of kind 3; every card track is one track
// object, shared by the titles that hold it, played by a card player operation registered under its card
// reference.
#pragma once

#include "content_library.h"

namespace shoalmark {

// The second number of the list of all tracks' card reference (playlists count from 1).
constexpr uint32_t kAllTracksList = 0xFFFFFFFFu;

class CCardSourcePlugIn final : public CZovObject<IContentPlugIn> {
public:
    // `param` is the card's device number; without one (0) the path names the card's drive ("E:"). 0 when
    // the titles were added, also when no card is in that drive (no titles then); else the first failing
    // step's answer (E_FAIL without the card device plug-in, or the card plug-in's code).
    HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) override;
};

}  // namespace shoalmark
