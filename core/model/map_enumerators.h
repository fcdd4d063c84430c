// Enumerators over the text maps of titles and tracks, in ascending tag order. They keep a pointer to
// the map (its owner must outlive them) and an index into it; Next answers E_FAIL at the end.
#pragma once

#include "content_model.h"
#include "core/model/text_map.h"
#include "track_texts.h"

namespace zov {

// *out = a new enumerator over the map with one reference.
HRESULT CreateMetadataEnumerator(const TextMap* map, IEnumMetadata** out);
HRESULT CreateTextEnumerator(const LabelledTextMap* map, IEnumTexts** out);

}  // namespace zov
