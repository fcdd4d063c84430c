// Reading a description into the plain values of caraf_model.h, through the shared parse of
// caraf_document.h (declared encoding honoured, nothing outside the text loaded). Texts come out in code
// page 932.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/caraf/caraf_model.h"

namespace caraf {

enum ReadResult : int {
    kReadOk = 0,
    kReadNotCp932 = 1,      // the bytes are not valid code page 932
    kReadNotWellFormed = 2, // the parser refused the text
    kReadNoTitle = 3,       // no CARAF root holding a TITLE
};

class Document;

ReadResult ReadTitleDescription(const uint8_t* text, size_t size, Title& out);
// The same through `document`, whose parser and storage a reader of many descriptions keeps from one to
// the next; its tree is the text's until the next parse.
ReadResult ReadTitleDescription(Document& document, const uint8_t* text, size_t size, Title& out);

}  // namespace caraf
