// Code page 932 by lookup tables that hold the C library's own mapping: each row of 256 entries (the single
// bytes, one lead byte's pairs, or one high byte's UTF-16 code units) is filled on its first use by
// converting each entry alone through iconv's "CP932", and kept for the process. A conversion then costs a
// lookup per character instead of an iconv call, with the same results. ASCII is itself in code page 932
// (0x5C and 0x7E included), so a text of ASCII alone converts without building any table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text::cp932 {

enum class Outcome {
    kConverted,
    kInvalid,     // iconv refuses the text: an invalid or incomplete sequence, or a character 932 lacks
    kAskLibrary,  // the tables cannot say (a surrogate, or an entry a table cannot hold): convert with iconv
};

// Each writes the converted text to `out`, whose contents are unspecified unless the outcome is kConverted.
Outcome ToUtf16(std::string_view text, std::u16string& out);
// The same into a buffer with room for text.size() code units; `written` tells how many it holds.
Outcome ToUtf16(std::string_view text, char16_t* out, size_t* written);
Outcome ToUtf8(std::string_view text, std::string& out);
Outcome FromUtf16(std::u16string_view wide, std::string& out);
Outcome FromUtf8(std::string_view text, std::string& out);

}  // namespace platform::text::cp932
