// Writing a description: the XML declaration (encoding shift_jis), the document type for root CARAF with
// system identifier "caraf.dtd", then the element tree, each line ended by CR LF. Every value and text is
// escaped; a metadata tag that is not a valid XML name cannot become an attribute and is left out.
#pragma once

#include <functional>
#include <string>

#include "core/caraf/caraf_model.h"

namespace caraf {

// Makes a new id for each TRACK, URL, TEXT and SLIDESHOW element.
using NewIdFunction = std::function<std::string()>;

// 32 lower-case hexadecimal digits of a new GUID.
std::string NewDescriptionId();

// The title package's description: the title's UPC (not empty: the caller fills an empty one first),
// name and creation date; the title's tracks in list order.
std::string WriteTitleDescription(const Title& title, const NewIdFunction& newId = NewDescriptionId);

// The content file's subset. Its ids are tick ids (see TickIdSource).
class TickIdSource;
std::string WriteContentFileDescription(const ContentFileDescription& file, TickIdSource& ids);

}  // namespace caraf
